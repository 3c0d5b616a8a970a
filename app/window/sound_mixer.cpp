/*
 * Keeps a list of playing voices and sums them into the output. Play appends a voice that shares
 * ownership of its samples; each Mix advances the voices, removes finished ones and limits the
 * sum.
 */
#include "app/window/sound_mixer.h"

#include <algorithm>
#include <cmath>

namespace app::window {

void SoundMixer::Play(std::shared_ptr<const std::vector<float>> samples, float pitch, float volume, float pan) {
  // Mix relies on voices never being empty, since size() - 1 would wrap around.
  if (!samples || samples->empty() || volume <= 0.0f) return;
  // Voices stay in starting order, so the first is the oldest.
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  // Equal power, scaled so that the centre keeps both sides at full gain.
  const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
  // Pan becomes an angle from 0 to a quarter turn: 0 gives both sides 1.0, while 1 gives left 0
  // and right 1.414.
  voices_.push_back({std::move(samples), 0.0, std::clamp(static_cast<double>(pitch), 0.25, 4.0), std::min(volume, 1.0f),
                     std::cos(angle) * 1.41421356f, std::sin(angle) * 1.41421356f});
}

void SoundMixer::Mix(float* out, int frames, int channels) {
  std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
  for (Voice& v : voices_) {
    const std::vector<float>& s = *v.samples;
    const double last = static_cast<double>(s.size() - 1);
    for (int f = 0; f < frames && v.position <= last; ++f) {
      // Linear interpolation between neighbouring samples: pitch changes the playback rate.
      const auto i = static_cast<size_t>(v.position);
      const double frac = v.position - static_cast<double>(i);
      // The last sample fades towards silence instead of reading past the end.
      const float a = s[i], b = i + 1 < s.size() ? s[i + 1] : 0.0f;
      const float x = v.gain * static_cast<float>(a + (b - a) * frac);
      float* frame = out + static_cast<size_t>(f) * static_cast<size_t>(channels);
      if (channels == 1) {
        frame[0] += x * 0.5f * (v.left + v.right);
      } else {
        frame[0] += x * v.left;
        frame[1] += x * v.right;
        for (int c = 2; c < channels; ++c) frame[c] += x * 0.5f * (v.left + v.right);
      }
      v.position += v.rate;
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position > static_cast<double>(v.samples->size() - 1); });
  // Headroom for overlapping sounds, then a soft limit instead of hard clipping.
  for (size_t i = 0; i < static_cast<size_t>(frames) * static_cast<size_t>(channels); ++i) {
    const float x = out[i] * 0.7f;
    // A raw sum of 1 comes out near 0.58; the clamp only acts beyond about 2.04.
    out[i] = x / (1.0f + std::abs(x) * 0.3f);
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }
}

}  // namespace app::window
