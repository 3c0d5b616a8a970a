#pragma once
// Gives the physics body on its object one random push when the object starts (at scene start, or
// at its first frame when created later): for debris and other effect pieces.

#include "engine/scene/component.h"

namespace game {

class RandomForce final : public engine::Component {
 public:
  // Base strength of the push; rescaled once, by a factor in [0.7, 1.4], when the object starts.
  float force = 10.0f;

  // Uniform in [−1, 1].
  float GetRandom();

  // The push is a plain force over one fixed step along a direction of three independent draws in
  // [−1, 1] (not normalised). Without a body on the object nothing is pushed; the draws are made.
  void Start() override;
};

}  // namespace game
