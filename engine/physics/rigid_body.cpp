#include "engine/physics/rigid_body.h"

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

namespace engine {

namespace {
btVector3 Bt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 Gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
}  // namespace

void RigidBody::Awake() { engine().physics().MarkDirty(&gameObject()); }

void RigidBody::CaptureVelocity() {
  // Only a free body bound to a free Bullet body carries a velocity of its own.
  // A velocity given since the body was bound, or a hold, wins over what the old body carried.
  if (!body_ || kinematic_ || explicitVelocity_ || (body_->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT)) return;
  velocity_ = Gl(body_->getLinearVelocity());
  angularVelocity_ = Gl(body_->getAngularVelocity());
}

void RigidBody::Bind(btRigidBody* body) {
  body_ = body;
  explicitVelocity_ = false;
  if (body_ && !kinematic_) {
    body_->setLinearVelocity(Bt(velocity_));
    body_->setAngularVelocity(Bt(angularVelocity_));
  }
}

Vec3 RigidBody::velocity() const {
  if (kinematic_) return Vec3(0.0f);
  return body_ ? Gl(body_->getLinearVelocity()) : velocity_;
}

void RigidBody::SetVelocity(const Vec3& v) {
  velocity_ = v;  // kept while held, see SetKinematic
  explicitVelocity_ = true;
  if (body_ && !kinematic_) body_->setLinearVelocity(Bt(v));
}

Vec3 RigidBody::angularVelocity() const {
  if (kinematic_) return Vec3(0.0f);
  return body_ ? Gl(body_->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetAngularVelocity(const Vec3& v) {
  angularVelocity_ = v;
  if (body_ && !kinematic_) body_->setAngularVelocity(Bt(v));
}

void RigidBody::SetKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  explicitVelocity_ = true;
  // A held body stops. A velocity set while it is held is kept and applied when it is released,
  // so "set the velocity, then release" and "release, then set the velocity" both throw it.
  if (kinematic) {
    velocity_ = Vec3(0.0f);
    angularVelocity_ = Vec3(0.0f);
  }
  engine().physics().MarkDirty(&gameObject());
}

void RigidBody::SetUseGravity(bool use) {
  if (use == useGravity_) return;
  useGravity_ = use;
  engine().physics().MarkDirty(&gameObject());
}

void RigidBody::AddForce(const Vec3& f) { force_ += f; }

}  // namespace engine
