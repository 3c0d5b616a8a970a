/*
 * Interface for composing an outgoing message as a single chained expression that begins with the
 * message id and ends with the channel to send on.
 */
#pragma once
// ISenderTransferCenter: starts, fills (each Add… returns the sender, so calls chain) and sends
// one outgoing message.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/net/net_channel.h"

namespace framework {

class ISenderTransferCenter {
 public:
  virtual ~ISenderTransferCenter() = default;
  // Returning a reference lets a whole message be one expression, as in
  // Instance(7).AddInt(1).AddBool(true).Send(channel).
  virtual ISenderTransferCenter& Instance(std::int32_t messageId) = 0;
  virtual ISenderTransferCenter& AddByte(std::uint8_t value) = 0;
  virtual ISenderTransferCenter& AddShort(std::int16_t value) = 0;
  virtual ISenderTransferCenter& AddUShort(std::uint16_t value) = 0;
  virtual ISenderTransferCenter& AddInt(std::int32_t value) = 0;
  virtual ISenderTransferCenter& AddFloat(float value) = 0;
  virtual ISenderTransferCenter& AddLong(std::int64_t value) = 0;
  virtual ISenderTransferCenter& AddStr(std::optional<std::string_view> value) = 0;
  virtual ISenderTransferCenter& AddBool(bool value) = 0;
  // Ends the chain, as it returns a bool and not the sender.
  virtual bool Send(const platform::NetChannelPtr& channel) = 0;
};

}  // namespace framework
