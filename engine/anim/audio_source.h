#pragma once
// A sound source: a named clip, its pitch and volume; Play() is counted and time-stamped. The
// window synthesizes the clip; headless it is only state.

#include <string>

#include "engine/scene/component.h"

namespace engine {

class AudioSource final : public Component {
 public:
  std::string clip;
  float pitch = 1.0f;
  float volume = 1.0f;

  void Play();
  int playCount() const { return playCount_; }
  double lastPlayedAt() const { return lastPlayedAt_; }
  // Pitch at the last Play().
  float lastPitch() const { return lastPitch_; }

 private:
  int playCount_ = 0;
  double lastPlayedAt_ = -1.0;
  float lastPitch_ = 1.0f;
};

}  // namespace engine
