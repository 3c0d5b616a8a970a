/*
 * Converts points, rotations and scales between a transform's own space and the world by walking
 * parent_ up to the root; nothing is cached, so a call costs in proportion to the depth. SetParent
 * keeps parent_ and the parent's children_ in step, and goes back through the world setters when
 * the placement must stay.
 */
#include "engine/scene/transform.h"
#include "engine/scene/activation_epoch.h"

#include <algorithm>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/game_object.h"

namespace engine {

Quat Transform::LocalRotationOf(const Quat& world) const {
  return glm::normalize(glm::inverse(parent_->rotation()) * world);
}

Vec3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  return parent_->lossyScale() * localScale_;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  Vec3 p = localRotation_ * (localScale_ * local) + localPosition_;
  return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse order: the parents first, then position, rotation and scale.
// With position (1,0,0), scale 2 and neither rotation nor parent, world (5,0,0) becomes (4,0,0)
// and then local (2,0,0). An axis of zero scale answers 0 instead of dividing by zero.
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
  auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
          safeDiv(unrotated.z, localScale_.z)};
}

glm::mat4 Transform::localToWorld() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                glm::scale(glm::mat4(1.0f), localScale_);
  return parent_ ? parent_->localToWorld() * m : m;
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
  const Vec3 dir = worldPoint - position();
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(LookRotation(dir, worldUp));
}

void Transform::LookAt(const Vec3& worldPoint, LookMemo& memo, const Vec3& worldUp) {
  const Vec3 dir = worldPoint - position();
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(memo.Get([](const Vec3& f, const Vec3& up) { return LookRotation(f, up); }, dir, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  // World values are read before parent_ changes; afterwards they would be computed through the
  // new chain.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  ActivationEpoch::HierarchyChanged();
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    // World scale 6 under a parent scale of 3 gives local 2; a parent axis of zero leaves the
    // world value as the local one.
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
    localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
  }
}

Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : children_)
    if (c->gameObject().name() == childName) return c;
  return nullptr;
}

}  // namespace engine
