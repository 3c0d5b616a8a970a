/*
 * Gives objects and components their life handles and derives the active state that
 * activeInHierarchy caches.
 */
#include "engine/scene/game_object.h"

#include "engine/scene/scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(*this), handle_(ObjectTable::Acquire()) {}

GameObject::~GameObject() {
  ObjectTable::Release(handle_);
  // Components go first, while the object they point to still exists.
  components_.clear();
}

Engine& GameObject::engine() const { return scene_.engine(); }

// Walks up to the root: an active child under an inactive parent yields false.
bool GameObject::DeriveActiveInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().active_) return false;
  return true;
}

// Owner and handle are set first because OnComponentAdded may run Awake at once.
void GameObject::Register(Component* c, bool hasUpdate, bool hasLateUpdate, size_t typeSlot) {
  c->owner_ = this;
  c->handle_ = ObjectTable::Acquire();
  c->typeSlot_ = typeSlot;
  scene_.OnComponentAdded(c, hasUpdate, hasLateUpdate, typeSlot);
}

}  // namespace engine
