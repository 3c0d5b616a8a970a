#pragma once

#include <string>

namespace engine {

// One Play() of a sound source during a frame, with the volume already scaled by the listener.
struct SoundEvent {
  std::string clip;
  float pitch = 1.0f;
  float volume = 1.0f;
};

}  // namespace engine
