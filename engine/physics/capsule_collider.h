#pragma once

#include "engine/physics/collider.h"

namespace engine {

// Upright capsule along the local y axis; height includes both caps.
class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;

  CapsuleCollider() = default;
  CapsuleCollider(float r, float h) : radius(r), height(h) {}
  std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
};

}  // namespace engine
