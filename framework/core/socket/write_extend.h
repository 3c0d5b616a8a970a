/*
 * Chooses the socket's Add call at compile time from the static type of the value, so generic code
 * can write fields without a switch of its own.
 */
#pragma once
// WriteExtend: WriteExtend::Write(value, socket) calls the socket's Add… of the value's kind.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/core/socket/i_socket_message.h"

namespace framework {

class WriteExtend {
 public:
  WriteExtend() = delete;

  // T is deduced without const, but a string literal deduces as a char array and is rejected; wrap
  // it in std::string_view first.
  template <class T>
  static void Write(const T& value, ISocketMessage& socket) {
    // Types must match exactly: a double is refused, not narrowed to float. The final assertion
    // depends on T, so it fires only when an unsupported type is used.
    if constexpr (std::is_same_v<T, std::uint8_t>) socket.AddByte(value);
    else if constexpr (std::is_same_v<T, std::int16_t>) socket.AddShort(value);
    else if constexpr (std::is_same_v<T, std::uint16_t>) socket.AddUShort(value);
    else if constexpr (std::is_same_v<T, std::int32_t>) socket.AddInt(value);
    else if constexpr (std::is_same_v<T, std::int64_t>) socket.AddLong(value);
    else if constexpr (std::is_same_v<T, float>) socket.AddFloat(value);
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>)
      socket.AddStr(std::string_view(value));
    else if constexpr (std::is_same_v<T, bool>) socket.AddBool(value);
    else static_assert(!sizeof(T), "no wire form for this kind");
  }
};

}  // namespace framework
