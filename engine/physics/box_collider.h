/*
 * A box-shaped collider described by its full edge lengths; by default a unit cube that collides
 * rather than triggers.
 */
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider final : public Collider {
 public:
  Vec3 size{1.0f};  // full extents

  BoxCollider() = default;
  explicit BoxCollider(Vec3 s, bool trigger = false) : size(s) { isTrigger = trigger; }
  std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
};

}  // namespace engine
