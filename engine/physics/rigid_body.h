#pragma once
// A physics body on an object with a Collider. Velocities are in world units per second.
// Kinematic: held still by physics and moved only by its transform; its velocity reads zero. A
// velocity set while held is applied when it is released.

#include "engine/core/math.h"
#include "engine/scene/component.h"

class btRigidBody;

namespace engine {

class RigidBody final : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;         // linear damping
  float angularDrag = 0.05f;
  bool freezeRotation = false;
  // Swept trigger tests for fast, small bodies (a sphere collider), so that they cannot pass
  // through a thin trigger volume between two steps.
  bool continuous = false;

  RigidBody() = default;
  explicit RigidBody(float m) : mass(m) {}

  void Awake() override;

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& v);

  bool isKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);

  // A plain force, acting over the next fixed step only.
  void AddForce(const Vec3& force);

  // --- physics world side ---
  void Bind(btRigidBody* body);
  // Keeps the physics velocity across a rebuild of the Bullet body.
  void CaptureVelocity();
  btRigidBody* body() const { return body_; }
  const Vec3& pendingForce() const { return force_; }
  void ClearForce() { force_ = Vec3(0.0f); }

 private:
  btRigidBody* body_ = nullptr;
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  Vec3 force_{0.0f};
  bool kinematic_ = false;
  bool explicitVelocity_ = false;
  bool useGravity_ = true;
};

}  // namespace engine
