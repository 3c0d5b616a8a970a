/*
 * Turns each collider's local dimensions and its object's scale into a new Bullet shape that the
 * caller owns. Sizes use the scale's absolute value, so mirrored objects keep positive extents;
 * the plane ignores scale.
 */
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/plane_collider.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

namespace {
float MaxAbs(const Vec3& s) { return std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}); }
}  // namespace

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(const Vec3& scale) const {
  return std::make_unique<btSphereShape>(radius * MaxAbs(scale));
}
float SphereCollider::sweepRadius(const Vec3& scale) const { return radius * MaxAbs(scale); }

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(const Vec3& scale) const {
  const Vec3 half = glm::abs(size * scale) * 0.5f;
  return std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(const Vec3& scale) const {
  const float r = radius * std::max(std::abs(scale.x), std::abs(scale.z));
  // Bullet's capsule height spans only the part between the cap centres, so both caps come off:
  // height 2 with r 0.5 leaves 1. A capsule shorter than its caps clamps to 0, a sphere.
  const float h = std::max(0.0f, height * std::abs(scale.y) - 2.0f * r);
  return std::make_unique<btCapsuleShape>(r, h);
}

std::unique_ptr<btCollisionShape> PlaneCollider::CreateShape(const Vec3&) const {
  return std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0.0f);
}

}  // namespace engine
