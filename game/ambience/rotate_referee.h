#pragma once
// Keeps the referee facing the ball in play, turning about the vertical axis only. With no ball
// in play it keeps its last facing.

#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace game {

class RotateReferee final : public engine::Component {
 public:
  void Update() override;

 private:
  engine::Transform::LookMemo lookMemo_;
};

}  // namespace game
