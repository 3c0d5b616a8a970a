#pragma once
// A launch of the boot scene in a bare engine, as a front end runs it: the boot environment over a
// data folder, a packaged copy and built-in resources of the test's own, frames of 1/60 s that
// pump the main-thread queue, the timers and the toolkit's tweens, and a small "Game scene" for
// the module to load. Publications come from the publisher over this folder's content/.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/assets/builtin_assets.h"
#include "engine/scene/engine.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "framework/boot/boot_process_state.h"
#include "framework/boot/boot_environment.h"
#include "framework/boot/boot_scene.h"
#include "framework/boot/game.h"
#include "framework/boot/game_main.h"
#include "framework/boot/game_start_entity.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/icon_helper.h"
#include "framework/core/event/app_event.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "framework/core/update/asset_bundle_define.h"
#include "platform/io/network_reachability.h"
#include "platform/io/one_thread_synchronization_context.h"
#include "platform/io/packaged_files.h"
#include "platform/io/timer_service.h"
#include "platform/io/writable_store.h"
#include "platform/main_thread_queue.h"
#include "platform/uikit/ui_system.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace boottest {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Write(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline fs::path DevKey() { return fs::path(ZEPH_SOURCE_DIR) / "content/keys/dev_publisher_ed25519.pem"; }
// A studio's own key (a test fixture): "a", "b" or "c".
inline fs::path TestKey(char which) {
  return fs::path(ZEPH_SOURCE_DIR) / "tests/fixtures/keys" / (std::string("test_publisher_") + which + ".pem");
}

// Every process-wide object the start-up touches, fresh.
inline void ResetProcessState() {
  framework::BootProcessState::Reset();
  platform::SetReachability(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
}

// Publications are valid for a year from their "Published" time; the device's clock in a launch
// stands at kDeviceTime unless the test moves it.
constexpr int64_t kValidForSeconds = 365 * 24 * 3600;
constexpr std::time_t kDeviceTime = 1772323200;  // 2026-03-01T00:00:00Z

// The folders of one test: content (a copy of the test content), pub (the publication), packaged,
// builtin (Config/GameLocalVersion and the prefix block) and data (the device's data folder).
class BootFolders {
 public:
  BootFolders() {
    fs::copy(fs::path(ZEPH_SOURCE_DIR) / "tests/framework/boot/content", content(), fs::copy_options::recursive);
    SetAppVersion(1);
    Write(builtin() / "Faker/faker", "ZEPHPREFIX-0123456789");
    fs::create_directories(data());
  }

  fs::path content() const { return dir_.path() / "content"; }
  fs::path pub() const { return dir_.path() / "pub"; }
  fs::path root() const { return pub() / "ZEPH/GameResourcesUpdate"; }
  fs::path packaged() const { return dir_.path() / "packaged"; }
  fs::path builtin() const { return dir_.path() / "content_root/builtin"; }
  fs::path contentRoot() const { return dir_.path() / "content_root"; }
  fs::path data() const { return dir_.path() / "data"; }
  // The key Publish signs with, and the root of trust it publishes (none while rootKeys is empty).
  fs::path signingKey = DevKey();
  std::vector<fs::path> rootKeys, oldRootKeys;

  void SetAppVersion(int version) const {
    Write(builtin() / "Config/GameLocalVersion.json", "{\"GameVersion\": " + std::to_string(version) + "}");
  }

  // Publishes content/ into pub/ (and the packaged copy), stamped with `published`.
  void Publish(const std::string& published = "2026-01-02T03:04:05Z", bool packagedCopy = true) const {
    tools::PublishOptions o;
    o.content = content();
    o.out = pub();
    o.key = signingKey;
    o.rootKeys = rootKeys;
    o.oldRootKeys = oldRootKeys;
    o.builtin = builtin();
    o.published = published;
    o.validForSeconds = kValidForSeconds;
    if (packagedCopy) o.packaged = packaged();
    tools::PublishReport report;
    std::string error;
    ASSERT_TRUE(tools::Publish(o, report, error)) << error;
  }
  // Changes a key of publish.json.
  void SetManifestValue(const std::string& key, const std::string& value) const {
    std::string text = Read(content() / "publish.json");
    const std::string marker = "\"" + key + "\": \"";
    const size_t at = text.find(marker);
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = text.find('"', at + marker.size());
    text.replace(at + marker.size(), end - at - marker.size(), value);
    Write(content() / "publish.json", text);
  }

 private:
  testsupport::TempDir dir_;
};

// One launch: a fresh process state and engine over the folders' data folder.
class Launch {
 public:
  Launch(const BootFolders& folders, std::string base, framework::GameMakeEnv env = framework::GameMakeEnv::Dev)
      : store_(folders.data()), packaged_(folders.packaged()), builtin_(folders.contentRoot()) {
    ResetProcessState();
    engine::EngineOptions eo;
    eo.dataDir = folders.data();
    eng_ = std::make_unique<engine::Engine>(eo);
    eng_->scenes().Register("Game scene", [](engine::Scene& scene) { scene.CreateObject("Match"); });

    env_.settings.environment = env;
    env_.settings.internalBase = base;
    env_.settings.overseaBase = base + "/oversea";
    env_.settings.internalMarker = "127.0.0.1";
    env_.settings.contentRoot = fs::path(ZEPH_SOURCE_DIR) / "content";
    env_.wallClock = [this] { return deviceTime; };
    env_.module.enterTimeoutSeconds = 5;
    env_.store = &store_;
    env_.packaged = &packaged_;
    env_.prefs = &eng_->prefs();
    env_.builtin = &builtin_;
    env_.report = &report_;
    env_.onFinished = [this](const framework::StartupReport&) { finished_ = true; };
    auto& s = env_.moduleServices;
    s.converLanguage = [] { return std::string("zh_cn"); };
    s.setLanguage = [](const std::string&, bool) {};
    s.getText = [](const std::string& key) { return key; };
    engine::Engine* e = eng_.get();
    s.loadScene = [e](const std::string& name) { return e->scenes().LoadScene(name); };
    s.loadText = [](const std::string&) { return std::optional<std::string>(); };
    s.delay = [](double seconds, std::function<void()> cb) { return platform::TimerService::Instance().Delay(seconds, std::move(cb)); };
    s.cancelDelay = [](uint64_t id) { platform::TimerService::Instance().Cancel(id); };
    framework::BootScene::Register(eng_->scenes(), &env_);
  }
  ~Launch() {
    ResetProcessState();
    eng_.reset();
  }

  void Start() { ASSERT_TRUE(eng_->LoadSceneNow(framework::BootScene::kName)); }

  // One frame of 1/60 s, as the front end runs it.
  void Frame() {
    platform::MainThreadQueue::Instance().Drain();
    platform::TimerService::Instance().Tick(kFrame);
    (env_.ui ? *env_.ui : platform::uikit::UiSystem::Instance()).Tick(kFrame);
    eng_->RunFrame(kFrame);
    simulated_ += kFrame;
  }
  // Frames until `done` (false after `limitSeconds` of real time). Frames wait a moment while an
  // answer of the server is outstanding, so that simulated time does not race ahead of it.
  bool RunUntil(const std::function<bool()>& done, double limitSeconds = 30) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limitSeconds) return false;
      Frame();
      if (platform::MainThreadQueue::Instance().pending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
  bool RunUntilFinished() { return RunUntil([this] { return finished_; }); }
  void RunSeconds(double seconds) {
    const double until = simulated_ + seconds;
    while (simulated_ < until - 1e-9) Frame();
  }

  framework::GameStartEntity& flow() { return framework::GameStartEntity::Instance(); }
  engine::Engine& eng() { return *eng_; }
  framework::BootEnvironment& env() { return env_; }
  const framework::StartupReport& report() const { return report_; }
  bool finished() const { return finished_; }
  platform::WritableStore& store() { return store_; }
  double simulated() const { return simulated_; }
  std::string InternalRoot() const { return env_.settings.internalBase + "/ZEPH/GameResourcesUpdate"; }
  bool InMatchScene() { return eng_->scene().name() == "Game scene"; }

  static constexpr double kFrame = 1.0 / 60.0;
  // The device's clock, against which records expire.
  std::time_t deviceTime = kDeviceTime;

 private:
  platform::WritableStore store_;
  platform::PackagedFiles packaged_;
  engine::BuiltinAssets builtin_;
  std::unique_ptr<engine::Engine> eng_;
  framework::BootEnvironment env_;
  framework::StartupReport report_;
  bool finished_ = false;
  double simulated_ = 0.0;
};

}  // namespace boottest
