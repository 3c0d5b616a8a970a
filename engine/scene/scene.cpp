#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/scene/engine.h"

namespace engine {

Scene::~Scene() { DestroyAll(); }

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
  ++objectsMade_;
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* obj = owned.get();
  obj->sceneIndex_ = objects_.size();
  objects_.push_back(std::move(owned));
  if (parent) obj->transform().SetParent(parent, false);
  return obj;
}

void Scene::OnComponentAdded(Component* c, bool hasUpdate, bool hasLateUpdate, size_t slot) {
  c->hasUpdate_ = hasUpdate;
  c->hasLateUpdate_ = hasLateUpdate;
  all_.push_back(c);
  if (hasUpdate) updaters_.push_back(c);
  if (hasLateUpdate) lateUpdaters_.push_back(c);
  if (slot >= byType_.size()) byType_.resize(slot + 1);
  byType_[slot].push_back(c);
  pendingStart_.push_back(c);
  if (runningStarts_) joinedDuringPass_ = true;
  if (buildDepth_ > 0)
    pendingAwake_.push_back(c);
  else
    AwakeNow(c);
}

void Scene::AwakeNow(Component* c) {
  if (c->awoken_ || c->destroyed_) return;
  c->awoken_ = true;
  c->Awake();
}

void Scene::EndBuild() {
  if (--buildDepth_ > 0) return;
  buildDepth_ = 0;
  // Awake may add components (which then awake at once) or build objects of its own, whose batch
  // ends inside this loop: this batch is a vector of its own. Its buffer is kept for the next one,
  // so that building one object at a time (Instantiate outside a build) allocates nothing here.
  std::vector<Component*> batch = std::move(pendingAwake_);
  pendingAwake_ = std::move(awakeSpare_);
  pendingAwake_.clear();
  for (Component* c : batch) AwakeNow(c);
  batch.clear();
  awakeSpare_ = std::move(batch);
}

GameObject* Scene::Instantiate(const Prefab& prefab, const Vec3& position) {
  BeginBuild();
  GameObject* obj = prefab.Build(*this);
  if (obj) obj->transform().SetPosition(position);
  EndBuild();
  return obj;
}

GameObject* Scene::Instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation) {
  BeginBuild();
  GameObject* obj = prefab.Build(*this);
  if (obj) obj->transform().SetPositionAndRotation(position, rotation);
  EndBuild();
  return obj;
}

GameObject* Scene::Instantiate(const Prefab& prefab, Transform* parent) {
  BeginBuild();
  GameObject* obj = prefab.Build(*this);
  if (obj && parent) obj->transform().SetParent(parent, false);
  EndBuild();
  return obj;
}

void Scene::Destroy(GameObject* object, float delay) {
  if (!object || object->destroyed_) return;
  if (delay > 0.0f) {
    delayed_.push_back({Ref<GameObject>(object), engine_.time().time() + delay});
    return;
  }
  MarkTree(object);
}

void Scene::MarkTree(GameObject* object) {
  if (object->destroyed_) return;
  object->destroyed_ = true;
  marked_.push_back(object);
  for (Transform* child : object->transform().children()) MarkTree(&child->gameObject());
}

GameObject* Scene::Find(std::string_view name, bool includeInactive) const {
  for (const auto& o : objects_)
    if (!o->destroyed_ && o->name() == name && (includeInactive || o->activeInHierarchy())) return o.get();
  return nullptr;
}

void Scene::RunStarts() {
  // Nothing activated, enabled or re-parented since the last pass: the components it found
  // inactive still are, and only those that joined since need a look. The order of what stays
  // waiting is the order a full pass would leave.
  const size_t from = startsEpoch_ == ActivationEpoch::starts ? scannedUpTo_ : 0;
  if (from >= pendingStart_.size()) return;
  // Taken before the Starts run: what they activate makes the next pass a full one.
  startsEpoch_ = ActivationEpoch::starts;
  // Components added while these run start in a later frame.
  std::vector<Component*>& batch = startBatch_;
  batch.clear();
  batch.swap(pendingStart_);
  pendingStart_.insert(pendingStart_.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(from));
  runningStarts_ = true;
  joinedDuringPass_ = false;
  for (size_t i = from; i < batch.size(); ++i) {
    Component* c = batch[i];
    if (c->destroyed_ || c->started_) continue;
    if (!c->isActiveAndEnabled()) {
      pendingStart_.push_back(c);  // starts once it is active and enabled
      continue;
    }
    c->started_ = true;
    c->Start();
  }
  runningStarts_ = false;
  // Components that joined during the pass sit among the waiting ones: look at all next time.
  scannedUpTo_ = joinedDuringPass_ ? 0 : pendingStart_.size();
}

void Scene::RunUpdates() {
  const size_t count = updaters_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = updaters_[i];
    if (c->started_ && !c->destroyed_ && c->enabled_ && c->owner_->activeInHierarchy()) c->Update();
  }
}

void Scene::RunLateUpdates() {
  const size_t count = lateUpdaters_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = lateUpdaters_[i];
    if (c->started_ && !c->destroyed_ && c->enabled_ && c->owner_->activeInHierarchy()) c->LateUpdate();
  }
}

void Scene::FlushRemovals() {
  if (!delayed_.empty()) {
    const double now = engine_.time().time() + GameTime::kTimeEpsilon;
    auto due = std::stable_partition(delayed_.begin(), delayed_.end(),
                                     [now](const DelayedRemoval& d) { return d.object && d.due > now; });
    std::vector<DelayedRemoval> fire(std::make_move_iterator(due), std::make_move_iterator(delayed_.end()));
    delayed_.erase(due, delayed_.end());
    for (auto& d : fire)
      if (GameObject* o = d.object.get()) MarkTree(o);
  }
  // OnDestroy may remove further objects; keep going until nothing is marked.
  const bool removing = !marked_.empty();
  while (!marked_.empty()) {
    std::vector<GameObject*> batch;
    batch.swap(marked_);
    for (GameObject* o : batch)
      for (auto& c : o->components_)
        if (!c->destroyed_) {
          c->destroyed_ = true;
          c->OnDestroy();
        }
    for (GameObject* o : batch) {
      // Children leave their parents' lists before either goes away.
      if (Transform* p = o->transform().parent_) {
        auto& siblings = p->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &o->transform()), siblings.end());
        o->transform().parent_ = nullptr;
      }
      for (Transform* child : o->transform().children_) child->parent_ = nullptr;
      o->transform().children_.clear();
    }
    ActivationEpoch::HierarchyChanged();
    CompactLists();
    for (GameObject* o : batch) RemoveObject(o);
  }
  // This is the one place objects are freed: their sequences go with them here, so that the
  // scheduler never holds an owner that is gone.
  if (removing) engine_.sequences().PruneDead();
}

void Scene::CompactLists() {
  // Runs after OnDestroy and before any object is freed: every pointer here is still valid.
  auto dead = [](Component* c) { return c->destroyed_; };
  auto compact = [&](std::vector<Component*>& list) { list.erase(std::remove_if(list.begin(), list.end(), dead), list.end()); };
  compact(all_);
  compact(updaters_);
  compact(lateUpdaters_);
  const size_t waiting = pendingStart_.size();
  compact(pendingStart_);
  if (pendingStart_.size() != waiting) scannedUpTo_ = 0;  // the scanned prefix lost entries
  for (auto& list : byType_) compact(list);
}

void Scene::RemoveObject(GameObject* object) {
  // Swap with the last object and pop; the moved object keeps its index up to date.
  const size_t index = object->sceneIndex_;
  std::unique_ptr<GameObject> owned = std::move(objects_[index]);
  if (index + 1 != objects_.size()) {
    objects_[index] = std::move(objects_.back());
    objects_[index]->sceneIndex_ = index;
  }
  objects_.pop_back();
}

void Scene::MarkAllForSceneSwitch() {
  for (const auto& o : objects_)
    if (!o->transform().parent() && !o->survivesSceneLoad()) MarkTree(o.get());
}

void Scene::DestroyAll() {
  for (const auto& o : objects_) MarkTree(o.get());
  FlushRemovals();
  delayed_.clear();
}

}  // namespace engine
