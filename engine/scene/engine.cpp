#include "engine/scene/engine.h"

#include "engine/core/console.h"

namespace engine {

namespace {
Engine*& CurrentEngine() {
  static Engine* current = nullptr;
  return current;
}
}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      prefs_(std::make_unique<PlayerPrefs>(options_.dataDir.empty() ? std::filesystem::path{}
                                                                     : options_.dataDir / "prefs.sqlite")),
      physics_(std::make_unique<PhysicsWorld>()),
      sequences_(time_),
      scene_(std::make_unique<Scene>(*this)) {
  screen_.SetSize(options_.screenWidth, options_.screenHeight);
  previous_ = CurrentEngine();
  CurrentEngine() = this;
}

Engine::~Engine() {
  // Sequences first (their frames may hold references into the scene), then the objects, whose
  // colliders leave the physics world.
  sequences_.Clear();
  scene_->DestroyAll();
  sequences_.Clear();
  scene_.reset();
  physics_.reset();
  if (CurrentEngine() == this) CurrentEngine() = previous_;
}

Engine* Engine::Current() { return CurrentEngine(); }

bool Engine::LoadSceneNow(std::string_view name) {
  if (!scenes_.Has(name)) {
    Console::Error("Scene '" + std::string(name) + "' is not registered");
    return false;
  }
  SwitchScene(std::string(name));
  return true;
}

void Engine::SwitchScene(const std::string& name) {
  scene_->MarkAllForSceneSwitch();
  scene_->FlushRemovals();
  scene_->SetName(name);
  scenes_.CountLoad();
  if (const auto* builder = scenes_.Find(name)) {
    scene_->BeginBuild();
    (*builder)(*scene_);
    scene_->EndBuild();
  }
}

void Engine::RunFrame(double realSeconds) {
  audioEvents_.clear();
  time_.BeginFrame(realSeconds);

  // Input first, so that every component of the frame sees the same pointer state.
  input_.BeginFrame();
  // Objects created last frame (or by the scene load) start before anything of theirs runs.
  scene_->RunStarts();
  // Physics in fixed steps of game time; at time scale 0 nothing steps.
  physicsAccumulator_ += time_.deltaTimeExact();
  while (physicsAccumulator_ >= GameTime::kFixedStep - 1e-9) {
    physicsAccumulator_ -= GameTime::kFixedStep;
    physics_->Step(static_cast<float>(GameTime::kFixedStep));
  }
  scene_->RunUpdates();
  // Sequences resume after Update, so a wait started in Update elapses in a later frame.
  sequences_.RunDue();
  scene_->RunLateUpdates();
  if (drawHook_) drawHook_();
  // Removals happen at one place: objects marked during the frame disappear here.
  scene_->FlushRemovals();
  if (auto next = scenes_.TakePending()) SwitchScene(*next);
}

}  // namespace engine
