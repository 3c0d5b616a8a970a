#include "framework/core/socket/message_writer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include "framework/core/log/log.h"
#include "framework/core/log/logger_q.h"
#include "framework/core/socket/ov_endian.h"

namespace framework {
namespace {

// Length of the white-space character (ASCII, or a Unicode space in UTF-8) at the start of s; 0 if none.
std::size_t SpaceAtFront(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  // The lead bytes of the spaces below lie between these bounds, so other text is turned away
  // without a search.
  if (c < 0xC2 || c > 0xE3) return 0;
  static constexpr std::string_view kUnicodeSpaces[] = {
      "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
      "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (auto space : kUnicodeSpaces)
    if (s.starts_with(space)) return space.size();
  return 0;
}

// Tries the last two bytes, then the last three, and accepts only a space that fills the whole
// tail. For a blank followed by a two-byte letter, the three-byte tail starts with a space of
// length 1, not 3, so nothing is cut.
std::size_t SpaceAtBack(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s.back());
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c < 0x80) return 0;
  for (std::size_t n = 2; n <= 3 && n <= s.size(); ++n)
    if (SpaceAtFront(s.substr(s.size() - n)) == n) return n;
  return 0;
}

std::string TimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // time_t holds whole seconds, so the milliseconds are taken from the same instant.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return text;
}

}  // namespace

void MessageWriter::Grow(std::size_t n) {
  // Doubling keeps reallocations rare, and the last term covers a large field: with 256 bytes, 250
  // of them used, n = 20 gives 512 and n = 1000 gives 1250.
  writerStream.resize(std::max<std::size_t>({256, writerStream.size() * 2, length_ + n}));
}

void MessageWriter::BeginSendLog(std::int32_t messageId) {
  LogCache += "SEND = " + std::to_string(messageId) + "   TIME : [" + TimeOfDay() + "]\n";
  std::string separator;
  // The dash takes several bytes in UTF-8, so it is appended as text; the fill constructor of
  // std::string repeats a single char only.
  for (int i = 0; i < 21; ++i) separator += "—";
  LogCache += separator + "\n";
}

std::string_view MessageWriter::Trim(std::string_view s) {
  while (std::size_t n = SpaceAtFront(s)) s.remove_prefix(n);
  while (std::size_t n = SpaceAtBack(s)) s.remove_suffix(n);
  return s;
}

std::optional<std::span<const std::uint8_t>> MessageWriter::Finish() {
  const std::size_t length = length_;
  // The head takes eight bytes: tag 2, size 2, id 4. Anything shorter was never begun.
  if (length < 8) {
    Log::Error("消息未以WriteBegin开始，拒绝发送");
    return std::nullopt;
  }
  if (length > kMaxMessageSize) {
    Log::Error("消息长度超出上限，拒绝发送 = " + std::to_string(length));
    return std::nullopt;
  }
  // The size leaves out the tag and itself, four bytes together: a 12-byte message stores 8, at
  // offset 2.
  const std::uint16_t size = OvEndian::SwapUInt16(static_cast<std::uint16_t>(length - 4));
  std::memcpy(writerStream.data() + 2, &size, 2);
  return std::span<const std::uint8_t>(writerStream.data(), length);
}

bool MessageWriter::Send(const platform::NetChannelPtr& channel) {
  const auto message = Finish();
  if (!message) return false;
  if (!channel) return false;
  try {
    // The channel gets its own copy, so the buffer can be reused for the next message.
    channel->Send(std::vector<std::uint8_t>(message->begin(), message->end()));
  } catch (const std::exception& exception) {
    Log::Error("网络环境异常 = " + Log::DescribeException(exception));
    return false;
  }
  // Reached only after a successful hand-over; a refused or failed send leaves LogCache as it was.
  if (IsSendLog) {
    LogCache += "message length = " + std::to_string(message->size()) + "\n";
    Log::Debug(LogCache);
    LogCache.clear();
  }
  return true;
}

}  // namespace framework
