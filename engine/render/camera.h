#pragma once
// A perspective camera looking along its forward axis (+z), with its right axis on the right of
// the screen (a left-handed view, as the game's aim rules expect). The scene's first enabled
// camera is the main one.

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Camera final : public Component {
 public:
  Color backgroundColor{0.53f, 0.75f, 0.92f, 1.0f};
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 200.0f;

  // Projects a world point to screen pixels (origin bottom-left); z is the distance in front.
  Vec3 WorldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const;
  glm::mat4 view() const;
  glm::mat4 projection(float aspect) const;
};

}  // namespace engine
