#pragma once
// IMessageWriter: builds one outgoing message (head tag, size, id, then the fields in the order
// added) and sends it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/net/net_channel.h"

namespace framework {

class IMessageWriter {
 public:
  virtual ~IMessageWriter() = default;
  virtual void WriteBegin(std::int32_t messageId) = 0;
  virtual void AddByte(std::uint8_t value) = 0;
  virtual void AddShort(std::int16_t value) = 0;
  virtual void AddUShort(std::uint16_t value) = 0;
  virtual void AddInt(std::int32_t value) = 0;
  virtual void AddLong(std::int64_t value) = 0;
  virtual void AddFloat(float value) = 0;
  virtual void AddBool(bool value) = 0;
  // Leading and trailing white space is not sent; none is sent as the empty text.
  virtual void AddStr(std::optional<std::string_view> value) = 0;
  // True when the message was handed to the channel.
  virtual bool Send(const platform::NetChannelPtr& channel) = 0;
};

}  // namespace framework
