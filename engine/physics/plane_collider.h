#pragma once

#include "engine/physics/collider.h"

namespace engine {

// An endless plane through the object's position, facing its local up axis; solid below.
class PlaneCollider final : public Collider {
 public:
  std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
};

}  // namespace engine
