#pragma once
// The start-up through the boot scene, as the front ends run it: the boot environment (stores,
// settings, the module's host services), the per-frame pump of the start-up road (main-thread
// queues, timers, UI tweens), the headless answer to the node choice, and the report.
//
//   BootStart boot;
//   boot.Prepare(engine, options, headless, error);   // after RegisterScenes and StartServices
//   AppFrame frame(engine, &boot);                    // each frame: frame.Run(dt)
//
// The module loads "Game scene" and the page closes when it reports
// "Event_UI_Already_EnterGame". Main thread only; one BootStart per engine, living as long as it.

#include <memory>
#include <optional>
#include <string>

#include "engine/assets/builtin_assets.h"
#include "framework/boot/boot_environment.h"
#include "framework/boot/startup_report.h"
#include "platform/io/packaged_files.h"
#include "platform/io/writable_store.h"

namespace engine {
class Engine;
}
namespace platform::uikit {
class Component;
}

namespace app {

class ModuleExtensions;

struct BootOptions {
  // Both host bases at once (--remote BASE); empty: the settings' hosts.
  std::string remote;
  // "internal" | "oversea": the headless answer to the node choice (--remote-node); empty:
  // "internal" headless, the player's press in the window.
  std::string remoteNode;
  // No network (--offline).
  bool offline = false;
  // Offline unless a remote is named (`zeph sim`); otherwise online when the settings or --remote
  // name a host.
  bool offlineUnlessRemote = false;
  // The headless front end answers the node choice itself.
  bool headless = true;
  // The language rule sees the device's language; without it the rule answers as for an unknown
  // one (the default language), so that a headless run or a replay plays the same on every
  // machine (the module's loading tip draws from the shared generator).
  bool deviceLanguage = true;
  // Headless: the module's scene load takes effect on a frame whose number is a multiple of this,
  // so that the match starts at the same phase of the fixed physics step as a direct start (six
  // frames of 1/60 s are five steps of 0.02 s) and a seed plays the same matches. 0: at once.
  int alignSceneLoadFrames = 0;
};

class BootStart {
 public:
  BootStart();
  ~BootStart();
  BootStart(const BootStart&) = delete;
  BootStart& operator=(const BootStart&) = delete;

  // Reads the settings of the engine's data folder (sections "boot", "update", "module",
  // "network"), registers the boot scene and loads it. False, with `error`, for unusable settings
  // or options.
  bool Prepare(engine::Engine& engine, const BootOptions& options, std::string& error);

  // Once per frame, before the engine's frame: the start-up road's queues, timers and tweens.
  void Pump(double realSeconds);
  // The module entered the game (and its scene load has been handed to the engine), or the flow
  // stopped.
  bool finished() const { return finished_ && !deferredScene_; }
  bool entered() const { return report_.entered; }
  const framework::StartupReport& report() const { return report_; }
  // The sum of the Pump times until the start-up ended.
  double seconds() const { return seconds_; }
  // The loading page while it is up; null afterwards.
  platform::uikit::Component* page() const;

  // Forwards the application's pause and quit to the boot object.
  void Pause(bool paused);
  void Quit();

  // Clears the process-wide state the start-up leaves (event bus, loaders, toolkit, timers).
  static void ResetProcessState();

  const framework::BootEnvironment& environment() const { return env_; }

 private:
  void FillModuleServices(engine::Engine& engine);

  framework::BootEnvironment env_;
  framework::StartupReport report_;
  std::unique_ptr<platform::WritableStore> store_;
  std::unique_ptr<platform::PackagedFiles> packaged_;
  std::unique_ptr<engine::BuiltinAssets> builtin_;
  std::unique_ptr<ModuleExtensions> extensions_;
  std::filesystem::path scratch_;  // a data folder of our own when the engine keeps none
  std::string answer_;
  engine::Engine* engine_ = nullptr;
  int align_ = 0;
  std::optional<std::string> deferredScene_;
  bool headless_ = true;
  bool deviceLanguage_ = true;
  bool finished_ = false;
  double seconds_ = 0.0;
};

}  // namespace app
