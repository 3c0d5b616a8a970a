#pragma once
// A scene object: name, tag, active flag, transform and components. Made only by its Scene
// (CreateObject, Instantiate), which owns it; removed by Scene::Destroy at the end of a frame.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/activation_epoch.h"
#include "engine/scene/scene_object_pool.h"
#include "engine/scene/component.h"
#include "engine/scene/object_table.h"
#include "engine/scene/transform.h"
#include "engine/scene/type_slot.h"

namespace engine {

class Engine;
class Scene;

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  static void* operator new(std::size_t bytes) { return SceneObjectPool::Allocate(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { SceneObjectPool::Release(block, bytes); }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return active_; }
  // Cached: re-derived only after an active flag or a parent anywhere has changed.
  bool activeInHierarchy() const {
    if (activeEpoch_ != ActivationEpoch::hierarchy) {
      activeCached_ = DeriveActiveInHierarchy();
      activeEpoch_ = ActivationEpoch::hierarchy;
    }
    return activeCached_;
  }
  void SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    ActivationEpoch::HierarchyChanged();
  }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return scene_; }
  Engine& engine() const;
  LifeHandle lifeHandle() const { return handle_; }

  // Marked for removal at the end of this frame (it still reads as present until then).
  bool destroyed() const { return destroyed_; }

  // Objects marked so are kept when another scene is loaded (only root objects).
  bool survivesSceneLoad() const { return survives_; }
  void SetSurvivesSceneLoad(bool survives) { survives_ = survives; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args);

  template <class T>
  T* GetComponent() const {
    if constexpr (std::is_final_v<T>) {
      // Nothing derives from T: a component is one exactly when its dynamic type is T.
      const size_t slot = TypeSlot::Of<T>();
      for (const auto& c : components_)
        if (c->typeSlot_ == slot) return static_cast<T*>(c.get());
    } else {
      for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }

  // This object first, then its descendants depth-first; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;

  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  // typeSlot: the TypeSlot of c's dynamic type.
  void Register(Component* c, bool hasUpdate, bool hasLateUpdate, size_t typeSlot);
  bool DeriveActiveInHierarchy() const;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;

  static constexpr size_t kComponentsReserved = 4;

  Scene& scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  LifeHandle handle_{};
  size_t sceneIndex_ = 0;
  bool active_ = true;
  mutable bool activeCached_ = true;
  mutable uint64_t activeEpoch_ = 0;
  bool destroyed_ = false;
  bool survives_ = false;
};

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T* c = owned.get();
  // Objects carry a few components: room for them at once, rather than growing one by one.
  if (components_.empty()) components_.reserve(kComponentsReserved);
  components_.push_back(std::move(owned));
  // A class that does not override a hook inherits Component's, whose member pointer type names
  // Component: such components are left out of the per-frame lists.
  constexpr bool hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  constexpr bool hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
  // T is the dynamic type: its number is looked up once, not hashed for every component added.
  Register(c, hasUpdate, hasLateUpdate, TypeSlot::Of<T>());
  return c;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (Transform* child : transform_.children()) child->gameObject().CollectInChildren(out, includeInactive);
}

}  // namespace engine
