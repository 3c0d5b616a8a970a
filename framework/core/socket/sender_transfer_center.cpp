/*
 * Forwards each call to one MessageWriter and returns the object itself, so a message is written
 * as a chain: Instance with the id first, then the fields in wire order, then Send. The writer
 * holds the message between calls, so two messages cannot be built side by side on one object.
 */
#include "framework/core/socket/sender_transfer_center.h"

#include "framework/core/log/log.h"

namespace framework {

ISenderTransferCenter& SenderTransferCenter::Instance(std::int32_t messageId) {
  messageWriter.WriteBegin(messageId);
  return *this;
}
ISenderTransferCenter& SenderTransferCenter::AddByte(std::uint8_t value) {
  messageWriter.AddByte(value);
  return *this;
}
ISenderTransferCenter& SenderTransferCenter::AddShort(std::int16_t value) {
  messageWriter.AddShort(value);
  return *this;
}
ISenderTransferCenter& SenderTransferCenter::AddUShort(std::uint16_t value) {
  messageWriter.AddUShort(value);
  return *this;
}
ISenderTransferCenter& SenderTransferCenter::AddInt(std::int32_t value) {
  messageWriter.AddInt(value);
  return *this;
}
ISenderTransferCenter& SenderTransferCenter::AddFloat(float value) {
  messageWriter.AddFloat(value);
  return *this;
}
ISenderTransferCenter& SenderTransferCenter::AddLong(std::int64_t value) {
  messageWriter.AddLong(value);
  return *this;
}
ISenderTransferCenter& SenderTransferCenter::AddStr(std::optional<std::string_view> value) {
  messageWriter.AddStr(value);
  return *this;
}
ISenderTransferCenter& SenderTransferCenter::AddBool(bool value) {
  messageWriter.AddBool(value);
  return *this;
}

// The channel is tested before the writer is reached; with a channel, the result is whatever the
// writer reports.
bool SenderTransferCenter::Send(const platform::NetChannelPtr& channel) {
  if (!channel) {
    Log::Error("消息频道为空，无法发送消息");
    return false;
  }
  return messageWriter.Send(channel);
}

}  // namespace framework
