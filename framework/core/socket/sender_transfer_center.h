#pragma once
// SenderTransferCenter: the sending side of the socket, over one MessageWriter.

#include "framework/core/socket/i_sender_transfer_center.h"
#include "framework/core/socket/message_writer.h"

namespace framework {

class SenderTransferCenter final : public ISenderTransferCenter {
 public:
  ISenderTransferCenter& Instance(std::int32_t messageId) override;
  ISenderTransferCenter& AddByte(std::uint8_t value) override;
  ISenderTransferCenter& AddShort(std::int16_t value) override;
  ISenderTransferCenter& AddUShort(std::uint16_t value) override;
  ISenderTransferCenter& AddInt(std::int32_t value) override;
  ISenderTransferCenter& AddFloat(float value) override;
  ISenderTransferCenter& AddLong(std::int64_t value) override;
  ISenderTransferCenter& AddStr(std::optional<std::string_view> value) override;
  ISenderTransferCenter& AddBool(bool value) override;
  // Nothing sent, after an error line, without a channel.
  bool Send(const platform::NetChannelPtr& channel) override;

  MessageWriter& writer() { return messageWriter; }

 private:
  MessageWriter messageWriter;
};

}  // namespace framework
