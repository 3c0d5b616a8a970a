#pragma once
// Removes its object a fixed time after the object starts (at scene start, or at its first
// frame when created later).

#include "engine/scene/component.h"

namespace game {

class Lifetime final : public engine::Component {
 public:
  // Seconds of game time from start to removal.
  float lifetime = 1.0f;

  void Start() override;
};

}  // namespace game
