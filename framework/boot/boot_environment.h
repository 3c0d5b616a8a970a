#pragma once
// What the boot code is given by the front end that starts it: the stores, the toolkit, the HTTP
// clients, the frame's timers and the host services of the game-logic module. Pointers are not
// owned and must outlive the start-up; null ones fall back to the process-wide objects where one
// exists.

#include <ctime>
#include <functional>
#include <memory>

#include "framework/boot/game_main_settings.h"
#include "framework/boot/hotfix/module_services.h"
#include "framework/boot/hotfix/module_settings.h"
#include "framework/boot/startup_report.h"
#include "framework/core/update/http_client_factory.h"

namespace engine {
class BuiltinAssets;
class PlayerPrefs;
}  // namespace engine
namespace platform {
class PackagedFiles;
class TimerService;
class WritableStore;
namespace uikit {
class UiSystem;
}
}  // namespace platform

namespace framework {

struct BootEnvironment {
  GameMainSettings settings;
  ModuleSettings module;
  // The data folder; required.
  platform::WritableStore* store = nullptr;
  // The packaged files; required (indexed by the start-up).
  platform::PackagedFiles* packaged = nullptr;
  // "KEY_REMOTE_ROOT" lives here; required.
  engine::PlayerPrefs* prefs = nullptr;
  // Built-in resources ("Config/GameLocalVersion", "Faker/faker"); null: the engine's default.
  const engine::BuiltinAssets* builtin = nullptr;
  // Null: UiSystem::Instance().
  platform::uikit::UiSystem* ui = nullptr;
  // Null: TimerService::Instance(). Ticked by the front end with real seconds.
  platform::TimerService* timers = nullptr;
  // The device's clock, against which records expire; empty: the system's.
  std::function<std::time_t()> wallClock;
  // Empty: a CurlHttpClient on the main-thread queue.
  HttpClientFactory httpFactory;
  ModuleServices moduleServices;
  // Filled while the start-up runs; may be null.
  StartupReport* report = nullptr;
  // Called once when the module reported that it entered, or when the flow stopped.
  std::function<void(const StartupReport&)> onFinished;
};

}  // namespace framework
