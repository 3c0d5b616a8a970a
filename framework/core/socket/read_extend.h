#pragma once
// ReadExtend: ReadExtend::Read(value, reader) answers the reader's Read… of the value's kind
// (byte, short, ushort, int, long, float, string, bool); the value itself only picks the kind.

#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/core/socket/i_message_reader.h"

namespace framework {

class ReadExtend {
 public:
  ReadExtend() = delete;

  template <class T>
  static T Read(const T&, IMessageReader& reader) {
    if constexpr (std::is_same_v<T, std::uint8_t>) return reader.ReadByte();
    else if constexpr (std::is_same_v<T, std::int16_t>) return reader.ReadShort();
    else if constexpr (std::is_same_v<T, std::uint16_t>) return reader.ReadUShort();
    else if constexpr (std::is_same_v<T, std::int32_t>) return reader.ReadInt();
    else if constexpr (std::is_same_v<T, std::int64_t>) return reader.ReadLong();
    else if constexpr (std::is_same_v<T, float>) return reader.ReadFloat();
    else if constexpr (std::is_same_v<T, std::string>) return reader.ReadString();
    else if constexpr (std::is_same_v<T, bool>) return reader.ReadBool();
    else static_assert(!sizeof(T), "no wire form for this kind");
  }
};

}  // namespace framework
