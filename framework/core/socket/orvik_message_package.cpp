/*
 * Finds message frames in a buffered byte stream. Both methods locate the head tag with FindTag
 * and then read the big-endian size after it; Input answers only a length, while Cut also tells
 * where the message starts and whether the stream is broken. Neither keeps state between calls.
 */
#include "framework/core/socket/orvik_message_package.h"

#include <algorithm>
#include <string>

namespace framework {
namespace {

// Offset of the first head tag, or buffer.size() when there is none.
std::size_t FindTag(std::span<const std::uint8_t> buffer) {
  const auto it = std::search(buffer.begin(), buffer.end(), OrvikMessagePackage::lineFree.begin(),
                              OrvikMessagePackage::lineFree.end());
  return static_cast<std::size_t>(it - buffer.begin());
}

}  // namespace

int OrvikMessagePackage::Input(std::span<const std::uint8_t> buffer) const {
  const std::size_t tag = FindTag(buffer);
  if (tag + 4 > buffer.size()) return 0;
  const auto length = static_cast<std::int16_t>(buffer[tag + 2] << 8 | buffer[tag + 3]);
  if (length < static_cast<int>(kMinMessage)) return 0;
  return buffer.size() >= static_cast<std::size_t>(length) ? length : 0;
}

platform::PackerCut OrvikMessagePackage::Cut(std::span<const std::uint8_t> buffered) const {
  using Kind = platform::PackerCut::Kind;
  const std::size_t tag = FindTag(buffered);
  if (tag == buffered.size()) {
    // Keep a last 00: it may be the first half of a tag.
    const bool halfTag = !buffered.empty() && buffered.back() == lineFree[0];
    // For the bytes 41 00 this gives 1, keeping the 00 so that a following 7F completes the tag.
    return {Kind::NeedMore, buffered.size() - (halfTag ? 1 : 0), 0, {}};
  }
  if (buffered.size() - tag < 4) return {Kind::NeedMore, tag, 0, {}};
  // Read unsigned, so 80 00 gives 32768 and is refused below instead of turning negative.
  const std::size_t length = std::size_t(buffered[tag + 2]) << 8 | buffered[tag + 3];
  if (length < kMinMessage || length > kMaxMessage)
    return {Kind::Broken, tag, 0, "size field " + std::to_string(length) + " outside 8..32767"};
  if (buffered.size() - tag < length) return {Kind::NeedMore, tag, 0, {}};
  return {Kind::Message, tag, length, {}};
}

}  // namespace framework
