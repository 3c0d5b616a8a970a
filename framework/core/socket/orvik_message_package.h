#pragma once
// OrvikMessagePackage: the packer of socket channels. An incoming message starts with the head tag
// 00 7F, then its total length as a big-endian 16-bit value (tag and size included), then its id.
// Packets go out unchanged; messages come in unchanged.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/packer.h"

namespace framework {

class OrvikMessagePackage final : public platform::IPacker {
 public:
  static constexpr std::array<std::uint8_t, 2> lineFree{0x00, 0x7F};
  static constexpr std::size_t kMinMessage = 8;
  static constexpr std::size_t kMaxMessage = 32767;

  // The length of the next complete message counted from the start of the buffer, or 0 while more
  // bytes are needed (or the size after the tag is not a possible length).
  int Input(std::span<const std::uint8_t> buffer) const;

  // What the channel uses: bytes before the tag are dropped, the message starts at the tag, and a
  // size below 8 or above 32767 breaks the stream.
  platform::PackerCut Cut(std::span<const std::uint8_t> buffered) const override;
  std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> packet) const override {
    return {packet.begin(), packet.end()};
  }
  std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> message) const override {
    return {message.begin(), message.end()};
  }
};

}  // namespace framework
