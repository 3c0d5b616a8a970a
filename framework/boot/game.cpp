/*
 * Holds three process-wide objects in one static struct, each made by its accessor when the slot
 * is empty. Close empties the slots and also runs as a registered process reset; references
 * obtained earlier dangle after it, and the next accessor call makes a new object.
 */
#include "framework/boot/game.h"

#include <memory>

#include "engine/core/process_state.h"

namespace framework {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("Game", 3, [] { Game::Close(); });
}  // namespace

namespace {
struct Slots {
  std::unique_ptr<Entity> scene;
  std::unique_ptr<framework::EventSystem> eventSystem;
  std::unique_ptr<framework::ObjectPool> objectPool;
};
Slots& slots() {
  static Slots s;
  return s;
}
}  // namespace

Entity& Game::Scene() {
  if (!slots().scene) slots().scene = std::make_unique<Entity>("Scene");
  return *slots().scene;
}

EventSystem& Game::EventSystem() {
  if (!slots().eventSystem) slots().eventSystem = std::make_unique<framework::EventSystem>();
  return *slots().eventSystem;
}

ObjectPool& Game::ObjectPool() {
  if (!slots().objectPool) slots().objectPool = std::make_unique<framework::ObjectPool>();
  return *slots().objectPool;
}

// Reads the slot directly, since EventSystem() would create the registry and make the answer true.
bool Game::HasEventSystem() { return slots().eventSystem != nullptr; }

void Game::Close() {
  if (slots().scene) slots().scene->Dispose();
  slots().scene.reset();
  slots().eventSystem.reset();
  slots().objectPool.reset();
}

}  // namespace framework
