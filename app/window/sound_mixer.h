#pragma once
// Mixes playing sounds into an output buffer. A sound plays at `pitch` times its speed (higher
// and shorter above 1) and at `volume`. Not thread-safe: the audio device guards it with its lock.

#include <memory>
#include <vector>

namespace app::window {

class SoundMixer {
 public:
  // At most this many sounds at once; a new one replaces the oldest.
  static constexpr size_t kMaxVoices = 24;

  void Play(std::shared_ptr<const std::vector<float>> samples, float pitch, float volume);
  // Adds the next `frames` frames of every voice to `out` (interleaved, `channels` per frame),
  // which it first clears; finished voices are dropped.
  void Mix(float* out, int frames, int channels);
  size_t voiceCount() const { return voices_.size(); }

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    double position = 0.0;
    double rate = 1.0;
    float gain = 1.0f;
  };
  std::vector<Voice> voices_;
};

}  // namespace app::window
