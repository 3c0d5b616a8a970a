#pragma once
// GameStartEvent: the framework initialisation that GameBootstrap starts. InitEvents runs on the
// main thread in ten steps and waits (without blocking) for the loading page to be up; it ends by
// asking the start-up flow for the remote node.

#include <map>
#include <string>

#include "framework/boot/boot_environment.h"
#include "framework/boot/event_system.h"

namespace framework {

class GameStartEvent {
 public:
  explicit GameStartEvent(BootEnvironment* environment = nullptr);

  void InitEvents();
  // Registers every named code module with Game::EventSystem().
  void TypesInit();

  // Module kind → code module name; both filled at construction.
  std::map<DLLType, std::string> assemblyEventSystemList;

  // Set once InitEvents has run all its steps.
  bool initialised() const { return initialised_; }

  static constexpr const char* kButtonClickSound = "Audio/btn_common";

 private:
  void ContinueAfterPage();

  BootEnvironment* env_;
  bool initialised_ = false;
};

}  // namespace framework
