#pragma once
// Position, rotation and scale of a GameObject, local to its parent, with the world forms
// computed through the parent chain on demand.

#include <string_view>
#include <vector>

#include "engine/core/last_result.h"
#include "engine/core/math.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  const Vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p) { localPosition_ = p; }
  const Quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quat& q) { localRotation_ = q; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s) { localScale_ = s; }
  Vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vec3& deg) { localRotation_ = Euler(deg); }

  // Inline: most objects have no parent, and these are read several times an object a frame.
  Vec3 position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }
  void SetPosition(const Vec3& world) { localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world; }
  Quat rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
  void SetRotation(const Quat& world) { localRotation_ = parent_ ? LocalRotationOf(world) : world; }
  Vec3 eulerAngles() const { return EulerAngles(rotation()); }
  void SetEulerAngles(const Vec3& deg) { SetRotation(Euler(deg)); }
  Vec3 lossyScale() const;
  void SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 up() const { return rotation() * kUp; }
  Vec3 right() const { return rotation() * kRight; }

  // Turns the forward axis toward a world point.
  void LookAt(const Vec3& worldPoint, const Vec3& worldUp = kUp);
  // The same, for a caller that looks every frame: the memo keeps the last look rotation, which is
  // reused while the direction and up stay bitwise the same.
  using LookMemo = LastResult<Quat, Vec3, Vec3>;
  void LookAt(const Vec3& worldPoint, LookMemo& memo, const Vec3& worldUp = kUp);

  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  glm::mat4 localToWorld() const;

  Transform* parent() const { return parent_; }
  // worldPositionStays keeps the world placement; otherwise the local values are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  Transform* Find(std::string_view childName) const;

 private:
  friend class Scene;
  // The local rotation that gives `world` under the parent (there is one).
  Quat LocalRotationOf(const Quat& world) const;

  GameObject& owner_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
