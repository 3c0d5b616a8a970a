#pragma once
// Reads a RIFF WAVE file of 8- or 16-bit PCM samples (one or more channels) into mono samples in
// [−1, 1] at a given rate. Anything else, or a file claiming more than a minute, reads as none.

#include <optional>
#include <string_view>
#include <vector>

namespace app::window {

class WavDecoder {
 public:
  static std::optional<std::vector<float>> Decode(std::string_view bytes, int rate);
};

}  // namespace app::window
