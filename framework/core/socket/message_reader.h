#pragma once
// MessageReader: the big-endian field decoder over the stream being read.

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "framework/core/socket/i_message_reader.h"
#include "framework/core/socket/ov_endian.h"

namespace framework {

class MessageReader final : public IMessageReader {
 public:
  bool BeginRead(BinaryReader* reader) override;
  std::uint8_t ReadByte() override {
    std::uint8_t v;
    Stream().Read(&v, 1);
    return v;
  }
  std::int16_t ReadShort() override { return static_cast<std::int16_t>(ReadUShort()); }
  std::uint16_t ReadUShort() override {
    std::uint16_t v;
    Stream().Read(&v, 2);
    return OvEndian::SwapUInt16(v);
  }
  std::int32_t ReadInt() override {
    std::uint32_t v;
    Stream().Read(&v, 4);
    return static_cast<std::int32_t>(OvEndian::SwapUInt32(v));
  }
  std::int64_t ReadLong() override {
    std::uint64_t v;
    Stream().Read(&v, 8);
    return static_cast<std::int64_t>(OvEndian::SwapUInt64(v));
  }
  // The wire's four bytes in reverse order are the float's little-endian bytes.
  float ReadFloat() override {
    Stream().Read(floatConver.data(), 4);
    return std::bit_cast<float>(OvEndian::SwapUInt32(std::bit_cast<std::uint32_t>(floatConver)));
  }
  std::string ReadString() override {
    const std::uint16_t count = ReadUShort();
    const auto bytes = Stream().Take(count);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  bool ReadBool() override { return ReadByte() != 0; }

 private:
  BinaryReader& Stream() { return *binaryReader; }

  // Read before any stream was given, or after an absent one: every read passes its end.
  static inline BinaryReader noStream_{};

  std::array<std::uint8_t, 4> floatConver{};
  BinaryReader* binaryReader = &noStream_;
};

}  // namespace framework
