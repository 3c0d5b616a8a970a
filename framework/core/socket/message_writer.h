#pragma once
// MessageWriter: the big-endian field encoder. The buffer is reused for every message. A message
// longer than 32767 bytes cannot carry its size in the signed 16-bit field: it is refused with an
// error, never sent with a wrapped size.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/log/logger_q.h"
#include "framework/core/socket/i_message_writer.h"
#include "framework/core/socket/ov_endian.h"

namespace framework {

class MessageWriter final : public IMessageWriter {
 public:
  static constexpr std::int16_t MESSAGE_HEAD_TAG = 127;
  static constexpr std::int16_t DEFAULT_SIZE = 1;
  static constexpr std::size_t kMaxMessageSize = 32767;

  void WriteBegin(std::int32_t messageId) override {
    length_ = 0;
    logIndex = 0;
    AddShort(MESSAGE_HEAD_TAG);
    AddShort(DEFAULT_SIZE);
    AddInt(messageId);
    IsSendLog = !LoggerQ::netLogMessageFilter().empty() && LoggerQ::IsLogByMessageCode(messageId);
    if (IsSendLog) [[unlikely]] BeginSendLog(messageId);
  }
  void AddByte(std::uint8_t value) override { Put(&value, 1); }
  void AddShort(std::int16_t value) override { AddUShort(static_cast<std::uint16_t>(value)); }
  void AddUShort(std::uint16_t value) override {
    const std::uint16_t v = OvEndian::SwapUInt16(value);
    Put(&v, 2);
  }
  void AddInt(std::int32_t value) override {
    const std::uint32_t v = OvEndian::SwapUInt32(static_cast<std::uint32_t>(value));
    Put(&v, 4);
  }
  void AddLong(std::int64_t value) override {
    const std::uint64_t v = OvEndian::SwapUInt64(static_cast<std::uint64_t>(value));
    Put(&v, 8);
  }
  // The float's little-endian bytes in reverse order: the big-endian form of its bit pattern.
  void AddFloat(float value) override { AddInt(std::bit_cast<std::int32_t>(value)); }
  void AddBool(bool value) override { AddByte(value ? 1 : 0); }
  void AddStr(std::optional<std::string_view> value) override {
    std::string_view text = value ? *value : std::string_view();
    // Most texts have nothing to trim: a printable ASCII byte at each end.
    if (!text.empty() && !(IsPlainEnd(text.front()) && IsPlainEnd(text.back()))) text = Trim(text);
    // A text too long for its count cannot fit a message either: Finish refuses the message.
    AddUShort(static_cast<std::uint16_t>(text.size() > 0xFFFF ? 0xFFFF : text.size()));
    Put(text.data(), text.size());
  }
  void AddStr(const char* value) { AddStr(value ? std::optional<std::string_view>(value) : std::nullopt); }
  bool Send(const platform::NetChannelPtr& channel) override;

  // Patches the size field and answers the finished message; none (after logging) when it is too
  // long. Valid until the next WriteBegin.
  std::optional<std::span<const std::uint8_t>> Finish();

  bool IsSendLog = false;

 private:
  void Put(const void* bytes, std::size_t n) {
    if (n > writerStream.size() - length_) [[unlikely]] Grow(n);
    if (n == 0) return;
    std::memcpy(writerStream.data() + length_, bytes, n);
    length_ += n;
  }
  void Grow(std::size_t n);
  void BeginSendLog(std::int32_t messageId);
  static bool IsPlainEnd(char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; }
  // Without leading and trailing white space (ASCII and the Unicode spaces).
  static std::string_view Trim(std::string_view text);

  // The first length_ bytes are the message; the rest is room reused by the next one.
  std::vector<std::uint8_t> writerStream;
  std::size_t length_ = 0;
  std::string LogCache;
  std::int32_t logIndex = 0;
};

}  // namespace framework
