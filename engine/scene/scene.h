#pragma once
// The objects of the loaded scene. Owns every GameObject; runs the per-object steps of the frame
// for the engine; marks removals during the frame and carries them out at one place, the end of
// the frame (FlushRemovals).

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/ref.h"
#include "engine/scene/type_slot.h"

namespace engine {

class Engine;

class Scene {
 public:
  explicit Scene(Engine& engine) : engine_(engine) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return engine_; }
  const std::string& name() const { return name_; }

  // A new empty object (a child of parent when given). Its components get Awake as they are
  // added, or when the enclosing build ends (scene builders, templates).
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);

  // Builds a template and places it; without a rotation the template's own rotation is kept.
  GameObject* Instantiate(const Prefab& prefab, const Vec3& position);
  GameObject* Instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation);
  GameObject* Instantiate(const Prefab& prefab, Transform* parent);

  // Removes the object and its children at the end of this frame, or once `delay` seconds of
  // game time have passed. Removing twice is harmless.
  void Destroy(GameObject* object, float delay = 0.0f);

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  // Calls f(T*) for each object FindObjectsOfType would answer, in the same order, allocating
  // nothing (for per-frame code).
  template <class T, class F>
  void ForEachObjectOfType(F&& f, bool includeInactive = false) const;
  // The first object of that name not destroyed (and active in the hierarchy, unless
  // includeInactive).
  GameObject* Find(std::string_view name, bool includeInactive = false) const;

  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  size_t objectCount() const { return objects_.size(); }
  // Objects made in this scene so far (never decreases).
  uint64_t objectsMade() const { return objectsMade_; }

  // Build batches defer Awake until the outermost batch ends; they nest.
  void BeginBuild() { ++buildDepth_; }
  void EndBuild();

  // --- engine side ---------------------------------------------------------------
  void SetName(std::string name) { name_ = std::move(name); }
  void RunStarts();
  void RunUpdates();
  void RunLateUpdates();
  // Removes what is due: delayed removals whose time has come, then every marked object.
  void FlushRemovals();
  // Marks every root object that does not survive scene loads.
  void MarkAllForSceneSwitch();
  void DestroyAll();

 private:
  friend class GameObject;
  void OnComponentAdded(Component* c, bool hasUpdate, bool hasLateUpdate, size_t slot);
  void MarkTree(GameObject* object);
  void RemoveObject(GameObject* object);
  void CompactLists();
  void AwakeNow(Component* c);

  static bool Visible(const Component* c, bool includeInactive) {
    return !c->destroyed_ && (includeInactive || c->gameObject().activeInHierarchy());
  }

  struct DelayedRemoval {
    Ref<GameObject> object;
    double due;
  };

  Engine& engine_;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> all_;          // creation order
  std::vector<Component*> updaters_;     // those with Update, creation order
  std::vector<Component*> lateUpdaters_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> startBatch_;  // reused by RunStarts
  // pendingStart_[0, scannedUpTo_) were found inactive by the last pass, at startsEpoch_; while the
  // epoch stands they still are, so a pass need only look at what joined after them.
  size_t scannedUpTo_ = 0;
  uint64_t startsEpoch_ = 0;
  bool runningStarts_ = false;
  bool joinedDuringPass_ = false;
  std::vector<Component*> pendingAwake_;
  std::vector<Component*> awakeSpare_;  // an empty buffer EndBuild hands to the next batch
  std::vector<std::vector<Component*>> byType_;  // by TypeSlot of the dynamic type
  const std::vector<Component*>* OfType(size_t slot) const { return slot < byType_.size() ? &byType_[slot] : nullptr; }
  std::vector<GameObject*> marked_;
  std::vector<DelayedRemoval> delayed_;
  int buildDepth_ = 0;
  uint64_t objectsMade_ = 0;
};

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
  if constexpr (std::is_final_v<T>) {
    const auto* list = OfType(TypeSlot::Of<T>());
    if (!list) return nullptr;
    for (Component* c : *list)
      if (Visible(c, includeInactive)) return static_cast<T*>(c);
    return nullptr;
  } else {
    for (Component* c : all_)
      if (auto* t = dynamic_cast<T*>(c); t && Visible(c, includeInactive)) return t;
    return nullptr;
  }
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  if constexpr (std::is_final_v<T>) {
    const auto* list = OfType(TypeSlot::Of<T>());
    if (!list) return out;
    for (Component* c : *list)
      if (Visible(c, includeInactive)) out.push_back(static_cast<T*>(c));
  } else {
    for (Component* c : all_)
      if (auto* t = dynamic_cast<T*>(c); t && Visible(c, includeInactive)) out.push_back(t);
  }
  return out;
}

template <class T, class F>
void Scene::ForEachObjectOfType(F&& f, bool includeInactive) const {
  if constexpr (std::is_final_v<T>) {
    const auto* list = OfType(TypeSlot::Of<T>());
    if (!list) return;
    for (Component* c : *list)
      if (Visible(c, includeInactive)) f(static_cast<T*>(c));
  } else {
    for (Component* c : all_)
      if (auto* t = dynamic_cast<T*>(c); t && Visible(c, includeInactive)) f(t);
  }
}

}  // namespace engine
