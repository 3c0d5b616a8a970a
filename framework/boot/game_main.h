#pragma once
// GameMain: the boot object of the boot scene. It carries the start-up configuration and forwards
// the engine's frame, pause and quit to whoever registered for them (GameBootstrap). It survives
// scene loads from its first frame on. The front end reports pause and quit (OnApplicationPause,
// OnApplicationQuit); the engine has no such events of its own.

#include <functional>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "framework/boot/game_main_settings.h"
#include "framework/boot/hotfix/dll_type.h"
#include "framework/core/game_env.h"
#include "framework/core/update/asset_load_type.h"

namespace framework {

class GameMain : public engine::Component {
 public:
  // Above 29 the application runs at 60 frames per second, otherwise at 30.
  int TargetFrameRate = 60;
  // Product code, a path segment of the remote roots.
  std::string GameName;
  GameMakeEnv GameEnv = GameMakeEnv::Dev;
  framework::DllType DllType = framework::DllType::Interpreted;
  AssetLoadType ResLoadType = AssetLoadType::Assetbundle;
  bool OfflineGame = true;  // not read by the framework
  glm::vec2 UIDesginResolution{1080.0f, 1920.0f};
  std::string UIDefaultFont = "debussy";
  std::string UIDefaultButtonAudio;  // not read by the framework
  std::string ResInternalRootBasePath;
  std::string ResOverseaBaseRootPath;
  // A word that only the internal root contains; labels the node "china".
  std::string ResInternalMarker;
  // The remote root in use; set by the start-up flow.
  std::optional<std::string> ResRemotePath;

  // The scene values from the settings.
  void Apply(const GameMainSettings& settings);

  // "{base}/{GameName}/GameResourcesUpdate", computed on first read and then kept.
  const std::string& InternalResFullPath();
  const std::string& OverseaResFullPath();

  static GameMain* Instance;
  static std::function<void()> UpdateCallback;
  static std::function<void()> LateUpdateCallback;
  static std::function<void()> ApplicationQuitCalblack;
  static std::function<void(bool paused)> ApplicationPauseCallback;

  // The frame rate the boot object set (0 before its first frame); the front end paces by it.
  static int ApplicationFrameRate;
  // 60 for a target above 29, else 30.
  static int FrameRateFor(int target) { return target > 29 ? 60 : 30; }

  void OnApplicationPause(bool paused);
  // Sets CommonDefine::IsApplicationQuit, runs the quit callback, then clears all four.
  void OnApplicationQuit();

  // Clears the statics (tests).
  static void ResetForTests();

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  std::optional<std::string> internalFullPath_, overseaFullPath_;
};

}  // namespace framework
