#pragma once
// String-key helpers. StringHash: a transparent hash, so string-keyed maps are searched with a
// std::string_view without building a std::string (use with std::equal_to<>). SameString: an
// inlined equality test for short keys, cheaper than a call to memcmp.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace framework {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  std::size_t operator()(const std::string& s) const noexcept { return std::hash<std::string_view>{}(s); }
  std::size_t operator()(const char* s) const noexcept { return std::hash<std::string_view>{}(s); }
};

inline bool SameString(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] != q[i]) return false;
    }
    return true;
  }
  auto word = [](const char* at) {
    std::uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    if (word(p + i) != word(q + i)) return false;
  }
  // The last, possibly overlapping, word covers the tail.
  return word(p + n - 8) == word(q + n - 8);
}

}  // namespace framework
