/*
 * A sphere with one local radius, from which both its Bullet shape and its swept trigger test are
 * sized.
 */
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;

  SphereCollider() = default;
  explicit SphereCollider(float r) : radius(r) {}
  std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
  float sweepRadius(const Vec3& scale) const override;
};

}  // namespace engine
