#pragma once

#include "engine/core/math.h"

namespace engine {

class Collider;
class GameObject;

// What OnCollisionEnter is told: the other collider and where the two touched.
struct Collision {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  Vec3 relativeVelocity{0.0f};
};

}  // namespace engine
