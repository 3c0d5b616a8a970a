#pragma once
// Base of everything that lives on a GameObject. The engine calls the hooks:
//   Awake           once, at creation (after the builder that made the object has finished)
//   Start           once, before the component's first Update (only while active and enabled)
//   Update          every frame, while active and enabled
//   LateUpdate      every frame, after all Updates and due sequences
//   OnCollisionEnter / OnTriggerEnter   after the physics step in which the contact began
//   OnDestroy       once, when the object is removed at the end of a frame

#include <cstddef>

#include "engine/scene/activation_epoch.h"
#include "engine/scene/scene_object_pool.h"
#include "engine/scene/object_table.h"
#include "engine/scene/sequence.h"

namespace engine {

class Collider;
class Engine;
class GameObject;
class Scene;
class Transform;
struct Collision;

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  // Components of every type come from the scene object pool (the size is the dynamic type's).
  static void* operator new(std::size_t bytes) { return SceneObjectPool::Allocate(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { SceneObjectPool::Release(block, bytes); }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    ActivationEpoch::EnabledChanged();
  }
  bool isActiveAndEnabled() const;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;
  Engine& engine() const;
  LifeHandle lifeHandle() const { return handle_; }

  // Starts a sequence owned by this component's object (see Sequence).
  void StartSequence(Sequence sequence);

  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  LifeHandle handle_{};
  // The TypeSlot of the dynamic type: a final type is recognised by it without a cast.
  size_t typeSlot_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool hasUpdate_ = false;
  bool hasLateUpdate_ = false;
};

}  // namespace engine
