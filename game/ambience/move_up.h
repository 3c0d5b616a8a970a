#pragma once
// Drifts its object steadily along its own up axis.

#include "engine/scene/component.h"

namespace game {

class MoveUp final : public engine::Component {
 public:
  // Units per second of game time.
  float speed = 1.0f;

  void Update() override;
};

}  // namespace game
