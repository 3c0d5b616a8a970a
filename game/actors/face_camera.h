#pragma once
// Keeps its object turned toward the main camera (the scene's first enabled camera): every frame
// its forward axis points at the camera. Without a camera it keeps its facing.

#include "engine/scene/component.h"

namespace game {

class FaceCamera final : public engine::Component {
 public:
  void Update() override;
};

}  // namespace game
