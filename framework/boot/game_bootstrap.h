#pragma once
// GameBootstrap: bound to the service container's route "bootstrap://start". Bootstrap wires the
// boot object's forwarding and starts the framework initialisation; the forwarding pumps the
// main-thread continuation queue, the module's hooks (each only when the module set it) and the
// type registry's passes.

#include <memory>

#include "framework/boot/boot_environment.h"
#include "framework/boot/game_start_event.h"

namespace framework {

class GameBootstrap {
 public:
  explicit GameBootstrap(BootEnvironment* environment = nullptr) : env_(environment) {}

  void Bootstrap();

  static void OnUpdate();
  static void OnLateUpdate();
  static void OnAppPauseEvent(bool paused);
  static void OnAppQuitEvent();

  std::unique_ptr<GameStartEvent> StartEvent;

 private:
  BootEnvironment* env_;
};

}  // namespace framework
