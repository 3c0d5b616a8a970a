/*
 * Reverses the byte order of 16, 32 and 64-bit integers, for example 0x007F to 0x7F00. The signed
 * forms cast to unsigned, swap and cast back, which keeps the bit pattern. Swapping twice restores
 * the value, so one call serves both directions.
 */
#pragma once
// OvEndian: the byte-order swaps between this little-endian device and the big-endian wire.

#include <cstdint>

namespace framework {

class OvEndian {
 public:
  OvEndian() = delete;

  static constexpr std::int16_t SwapInt16(std::int16_t v) {
    return static_cast<std::int16_t>(SwapUInt16(static_cast<std::uint16_t>(v)));
  }
  static constexpr std::uint16_t SwapUInt16(std::uint16_t v) { return __builtin_bswap16(v); }
  static constexpr std::int32_t SwapInt32(std::int32_t v) {
    return static_cast<std::int32_t>(SwapUInt32(static_cast<std::uint32_t>(v)));
  }
  static constexpr std::uint32_t SwapUInt32(std::uint32_t v) { return __builtin_bswap32(v); }
  static constexpr std::int64_t SwapInt64(std::int64_t v) {
    return static_cast<std::int64_t>(SwapUInt64(static_cast<std::uint64_t>(v)));
  }
  static constexpr std::uint64_t SwapUInt64(std::uint64_t v) { return __builtin_bswap64(v); }
};

}  // namespace framework
