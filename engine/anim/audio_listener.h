#pragma once
// The global listener: one volume for every sound source.

namespace engine {

class AudioListener {
 public:
  float volume() const { return volume_; }
  void SetVolume(float v) { volume_ = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

 private:
  float volume_ = 1.0f;
};

}  // namespace engine
