/*
 * Relays engine frame, pause and quit calls to static callback slots and holds the start-up
 * configuration. Apply has to run before Awake, because Awake publishes the instance and passes on
 * the environment it finds at that moment. An empty slot is skipped, so listeners may come and go
 * between frames.
 */
#include "framework/boot/game_main.h"

#include "engine/core/process_state.h"
#include "engine/scene/game_object.h"
#include "framework/boot/common_define.h"

namespace framework {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("GameMain", 3, [] { GameMain::ResetForTests(); });
}  // namespace

GameMain* GameMain::Instance = nullptr;
std::function<void()> GameMain::UpdateCallback;
std::function<void()> GameMain::LateUpdateCallback;
std::function<void()> GameMain::ApplicationQuitCalblack;
std::function<void(bool)> GameMain::ApplicationPauseCallback;
int GameMain::ApplicationFrameRate = 0;

void GameMain::Apply(const GameMainSettings& settings) {
  TargetFrameRate = settings.targetFrameRate;
  GameName = settings.gameName;
  GameEnv = settings.environment;
  DllType = settings.dllType;
  ResLoadType = settings.resLoadType;
  ResInternalRootBasePath = settings.internalBase;
  ResOverseaBaseRootPath = settings.overseaBase;
  ResInternalMarker = settings.internalMarker;
}

// The first read fixes the path: later changes of GameName or the base root no longer reach it, so
// Apply must come first.
const std::string& GameMain::InternalResFullPath() {
  if (!internalFullPath_) internalFullPath_ = ResInternalRootBasePath + "/" + GameName + "/GameResourcesUpdate";
  return *internalFullPath_;
}

const std::string& GameMain::OverseaResFullPath() {
  if (!overseaFullPath_) overseaFullPath_ = ResOverseaBaseRootPath + "/" + GameName + "/GameResourcesUpdate";
  return *overseaFullPath_;
}

void GameMain::Awake() {
  Instance = this;
  SetCurrentGameEnv(GameEnv);
}

void GameMain::Start() {
  gameObject().SetSurvivesSceneLoad(true);
  ApplicationFrameRate = FrameRateFor(TargetFrameRate);
}

void GameMain::Update() {
  if (UpdateCallback) UpdateCallback();
}

void GameMain::LateUpdate() {
  if (LateUpdateCallback) LateUpdateCallback();
}

void GameMain::OnApplicationPause(bool paused) {
  if (ApplicationPauseCallback) ApplicationPauseCallback(paused);
}

void GameMain::OnApplicationQuit() {
  // Raised before the callback, so that code run by the quit listener already sees the flag.
  CommonDefine::IsApplicationQuit = true;
  if (ApplicationQuitCalblack) ApplicationQuitCalblack();
  // Emptying the slots releases what the callbacks captured and turns any later frame or pause
  // call into a no-op.
  UpdateCallback = {};
  LateUpdateCallback = {};
  ApplicationQuitCalblack = {};
  ApplicationPauseCallback = {};
}

void GameMain::OnDestroy() {
  // A newer GameMain may have taken the slot in its Awake; destroying the older one must not clear
  // it.
  if (Instance == this) Instance = nullptr;
}

void GameMain::ResetForTests() {
  Instance = nullptr;
  UpdateCallback = {};
  LateUpdateCallback = {};
  ApplicationQuitCalblack = {};
  ApplicationPauseCallback = {};
  ApplicationFrameRate = 0;
  CommonDefine::IsApplicationQuit = false;
}

}  // namespace framework
