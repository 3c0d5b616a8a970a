/*
 * Expands numbered placeholders in one pass over the pattern; inserted arguments are not scanned
 * again, so braces inside them stay as text.
 */
#include "framework/boot/boot_format.h"

#include <vector>

namespace framework {

std::string BootFormat(std::string_view pattern, std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> values(args);
  std::string out;
  out.reserve(pattern.size() + 32);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{') {
      const size_t close = pattern.find('}', i + 1);
      // At most two digits fit: "{12}" gives close - i = 3, while "{}" and "{123}" stay literal.
      if (close != std::string_view::npos && close > i + 1 && close - i <= 3) {
        size_t index = 0;
        bool digits = true;
        for (size_t k = i + 1; k < close; ++k) {
          if (pattern[k] < '0' || pattern[k] > '9') digits = false;
          else index = index * 10 + static_cast<size_t>(pattern[k] - '0');
        }
        // An index without an argument falls through, and its brace is copied as text.
        if (digits && index < values.size()) {
          out += values[index];
          i = close;
          continue;
        }
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace framework
