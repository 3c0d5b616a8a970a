#pragma once
// Writes RGBA pixels (top row first) as a PNG file.

#include <cstdint>
#include <string>
#include <vector>

namespace app::window {

class PngWriter {
 public:
  static bool Write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
};

}  // namespace app::window
