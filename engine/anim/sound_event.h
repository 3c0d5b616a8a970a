#pragma once

#include <string>

#include "engine/core/math.h"

namespace engine {

// One Play() of a sound source during a frame, with the volume already scaled by the listener.
struct SoundEvent {
  std::string clip;
  float pitch = 1.0f;
  float volume = 1.0f;
  // Where it sounds, in world space; an unplaced sound sounds equally on both sides.
  Vec3 position{0.0f};
  bool placed = false;
};

}  // namespace engine
