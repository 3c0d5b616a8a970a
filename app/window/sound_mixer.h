#pragma once
// Mixes playing sounds into an output buffer. A sound plays at `pitch` times its speed (higher
// and shorter above 1), at `volume`, and placed by `pan` from −1 (left) to 1 (right) with equal
// power (0: as loud on both sides as an unplaced sound). Not thread-safe: the audio device guards it with its lock.

#include <memory>
#include <vector>

namespace app::window {

class SoundMixer {
 public:
  // At most this many sounds at once; a new one replaces the oldest.
  static constexpr size_t kMaxVoices = 24;

  void Play(std::shared_ptr<const std::vector<float>> samples, float pitch, float volume, float pan = 0.0f);
  void StopAll() { voices_.clear(); }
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
    float left = 1.0f, right = 1.0f;
  };
  std::vector<Voice> voices_;
};

}  // namespace app::window
