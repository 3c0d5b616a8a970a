#pragma once
// A collision shape on an object. With a RigidBody on the same object it is that body's shape;
// without one it is static and follows its object's transform. A trigger volume reports
// OnTriggerEnter instead of colliding.

#include <memory>

#include "engine/core/math.h"
#include "engine/scene/component.h"

class btCollisionShape;

namespace engine {

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0.0f};       // local offset of the shape
  float bounciness = 0.0f;  // of a body's own collider; static colliders reflect it unchanged
  float friction = 0.5f;

  void Awake() override;
  void OnDestroy() override;

  // The shape at the given world scale, centred on its own origin (center is applied apart).
  virtual std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const = 0;
  // Radius of a sphere, for swept trigger tests of fast bodies; 0 for other shapes.
  virtual float sweepRadius(const Vec3& /*scale*/) const { return 0.0f; }
};

}  // namespace engine
