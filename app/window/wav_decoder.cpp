/*
 * Walks the file's chunks once, keeping the format fields and a view of the sample data, and
 * validates them only after the walk, so the two chunks may come in either order. The samples are
 * then averaged across channels into one float per frame, and that mono signal is resampled to the
 * requested rate.
 */
#include "app/window/wav_decoder.h"

#include <cstdint>
#include <cstring>

namespace app::window {

namespace {
uint32_t U32(std::string_view b, size_t at) {
  uint32_t v = 0;
  // The cast to unsigned keeps bytes of 0x80 and above from sign-extending over the higher ones;
  // 44 AC 00 00 reads as 44100.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
}  // namespace

std::optional<std::vector<float>> WavDecoder::Decode(std::string_view b, int rate) {
  if (rate <= 0 || b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t sourceRate = 0;
  std::string_view data;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string_view id = b.substr(at, 4);
    const uint32_t size = U32(b, at + 4);
    // Keeps every later read of this chunk's body inside the buffer.
    if (size > b.size() - at - 8) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      format = U16(b, at + 8);
      channels = U16(b, at + 10);
      sourceRate = U32(b, at + 12);
      bits = U16(b, at + 22);
    } else if (id == "data") {
      data = b.substr(at + 8, size);
    }
    // Chunks are padded to even length: a body of 5 bytes advances by 14.
    at += 8 + size + (size & 1u);
  }
  if (format != 1 || channels == 0 || (bits != 8 && bits != 16) || sourceRate < 1000 || sourceRate > 192000 ||
      data.empty())
    return std::nullopt;
  const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8u);
  // An incomplete last frame is dropped; data shorter than one frame gives an empty vector, not
  // nullopt.
  const size_t frames = data.size() / frameBytes;
  if (frames > static_cast<size_t>(sourceRate) * 60u) return std::nullopt;
  std::vector<float> mono(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (size_t c = 0; c < channels; ++c) {
      const size_t at = f * frameBytes + c * (bits / 8u);
      // 8-bit samples are unsigned around 128, so 0 becomes -1 and 128 silence.
      sum += bits == 16 ? static_cast<float>(static_cast<int16_t>(U16(data, at))) / 32768.0f
                        : (static_cast<float>(static_cast<uint8_t>(data[at])) - 128.0f) / 128.0f;
    }
    mono[f] = sum / static_cast<float>(channels);
  }
  // To the output rate, by linear interpolation.
  const double step = static_cast<double>(sourceRate) / rate;
  std::vector<float> out(static_cast<size_t>(static_cast<double>(frames) / step));
  for (size_t i = 0; i < out.size(); ++i) {
    const double at = static_cast<double>(i) * step;
    const auto k = static_cast<size_t>(at);
    // Past the last frame there is no neighbour, so its value is held.
    const float next = k + 1 < frames ? mono[k + 1] : mono[k];
    out[i] = mono[k] + (next - mono[k]) * static_cast<float>(at - static_cast<double>(k));
  }
  return out;
}

}  // namespace app::window
