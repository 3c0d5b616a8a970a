/*
 * Keeps a table of scene builders by name and one slot for the scene asked for next. LoadScene
 * only fills that slot, once the name is known, and TakePending empties it for the caller that
 * switches scenes.
 */
#include "engine/scene/scene_manager.h"

#include "engine/core/console.h"

namespace engine {

void SceneManager::Register(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }

bool SceneManager::Has(std::string_view name) const { return Find(name) != nullptr; }

const SceneManager::Builder* SceneManager::Find(std::string_view name) const {
  auto it = builders_.find(std::string(name));
  return it == builders_.end() ? nullptr : &it->second;
}

bool SceneManager::LoadScene(std::string_view name) {
  if (!Has(name)) {
    Console::Error("Scene '" + std::string(name) + "' is not registered; the load is ignored");
    return false;
  }
  pending_ = std::string(name);
  return true;
}

std::optional<std::string> SceneManager::TakePending() {
  // Moving from an optional leaves it engaged, so the reset is what makes pending() false again.
  auto p = std::move(pending_);
  pending_.reset();
  return p;
}

}  // namespace engine
