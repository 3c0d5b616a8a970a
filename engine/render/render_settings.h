#pragma once
// Scene-wide rendering values: fog and ambient light.

#include "engine/core/math.h"

namespace engine {

struct RenderSettings {
  bool fog = true;
  Color fogColor{0.75f, 0.85f, 0.95f, 1.0f};
  float fogStart = 30.0f;
  float fogEnd = 90.0f;
  Color ambient{0.45f, 0.45f, 0.5f, 1.0f};
};

}  // namespace engine
