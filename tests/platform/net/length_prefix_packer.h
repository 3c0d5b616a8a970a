/*
 * Frames packets for the channel tests: Encode writes the length ahead of the packet, Cut measures
 * the first whole message at the front of the received bytes, and Decode drops the header from one
 * such message.
 */
#pragma once
// A test packer: each message is a 4-byte big-endian length, then that many bytes; a length over
// 1 MiB breaks the stream.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/packer.h"

namespace nettest {

class LengthPrefixPacker final : public platform::IPacker {
 public:
  platform::PackerCut Cut(std::span<const std::uint8_t> b) const override {
    using Kind = platform::PackerCut::Kind;
    if (b.size() < 4) return {};
    // Each byte is widened before its shift, as an int would overflow at << 24 from 0x80 up; 00 00
    // 01 02 gives 258.
    const std::size_t n = std::size_t(b[0]) << 24 | std::size_t(b[1]) << 16 | std::size_t(b[2]) << 8 | b[3];
    if (n > (1u << 20)) return {Kind::Broken, 0, 0, "length over 1 MiB"};
    if (b.size() < 4 + n) return {};
    return {Kind::Message, 0, 4 + n, {}};
  }
  std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> packet) const override {
    std::vector<std::uint8_t> out(4 + packet.size());
    const auto n = static_cast<std::uint32_t>(packet.size());
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    std::copy(packet.begin(), packet.end(), out.begin() + 4);
    return out;
  }
  std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> message) const override {
    // Needs a message of at least 4 bytes, header included; a shorter one would put begin() + 4
    // past its end.
    return {message.begin() + 4, message.end()};
  }
};

}  // namespace nettest
