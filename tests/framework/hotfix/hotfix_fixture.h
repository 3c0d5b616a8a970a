/*
 * Resets the loader, the disguise tool and the event store before and after each test, because
 * these are shared singletons whose state would otherwise leak from one test to the next. The
 * constructor fills services_ with lambdas that write into the fixture's own members. A test may
 * replace a service, passes services_ to the loader, and then reads the recorded scenes,
 * languages, timers and log lines back. Time stands still until ElapseTimers is called.
 */
#pragma once
// A fresh loader over a temporary writable store, with recorded host services and a manual timer.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/builtin_assets.h"
#include "engine/core/console.h"
#include "framework/boot/hotfix/dll_helper.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/hotfix/module_services.h"
#include "framework/core/event/app_event.h"
#include "platform/io/hashes.h"
#include "platform/io/writable_store.h"
#include "tests/support/temp_dir.h"

namespace hotfixtest {

class HotfixFixture : public ::testing::Test {
 protected:
  HotfixFixture() : store_(temp_.path() / "data") {
    // The sink captures this, so the destructor has to put the previous one back before log_ is
    // gone. Lines arrive as views and are copied.
    previousSink_ = engine::Console::SetSink([this](engine::LogChannel, std::string_view line) { log_.emplace_back(line); });
    framework::AppEvent::Reset();
    framework::Hotfix::ResetForTests();
    framework::FakerTools::ResetForTests();
    // Has to run before Store, which dereferences the result of Faker.
    framework::FakerTools::Instance().Init(engine::BuiltinAssets(std::string(ZEPH_SOURCE_DIR) + "/content"));
    framework::HotfixConfig config;
    // The loader gets only the address, so store_ must stay alive until the destructor has reset
    // the loader.
    config.store = &store_;
    // Kept small so that a module looping for ever is stopped quickly.
    config.settings.limits.instructionBudget = 500'000;
    framework::Hotfix::Instance().Configure(config);

    services_.loadScene = [this](const std::string& name) {
      scenes_.push_back(name);
      return name == "Game scene";
    };
    services_.converLanguage = [] { return std::string("zh_cn"); };
    services_.setLanguage = [this](const std::string& code, bool isLocal) {
      languages_.push_back(code + (isLocal ? "/local" : "/bundled"));
    };
    services_.getText = [](const std::string& key) { return "text of " + key; };
    services_.loadText = [](const std::string& name) -> std::optional<std::string> {
      if (name == "greeting") return std::string("hello");
      return std::nullopt;
    };
    services_.delay = [this](double seconds, std::function<void()> callback) {
      // Ids start at 1, so no timer here has the id 0.
      const uint64_t id = nextTimer_++;
      timers_[id] = {seconds, std::move(callback)};
      return id;
    };
    services_.cancelDelay = [this](uint64_t id) { timers_.erase(id); };
  }
  ~HotfixFixture() override {
    // The resets run while store_, timers_ and log_ still exist; the sink goes back last, so lines
    // logged during them still have somewhere to go.
    framework::Hotfix::ResetForTests();
    framework::FakerTools::ResetForTests();
    framework::AppEvent::Reset();
    engine::Console::SetSink(std::move(previousSink_));
  }

  static framework::Hotfix& hotfix() { return framework::Hotfix::Instance(); }

  // Stores a module image in its disguised form.
  void Store(const std::string& image, std::string_view name = framework::DllHelper::kStoredName) {
    // A failed assertion here leaves only Store; the calling test carries on.
    ASSERT_TRUE(store_.Write(name, *framework::FakerTools::Instance().Faker(image)));
  }
  std::optional<std::string> Stored(std::string_view name) const { return store_.ReadAll(name); }

  // Runs every pending timer (the time limit passes).
  void ElapseTimers() {
    // The map is moved out first because a callback may start or cancel timers, which would change
    // the map being walked. A timer started by a callback waits for the next call.
    auto due = std::move(timers_);
    timers_.clear();
    for (auto& [id, timer] : due) timer.second();
  }

  // Counts broadcasts of `key` from now on.
  std::shared_ptr<int> Count(std::string_view key) {
    // The listener shares ownership of the counter. Resetting the event store ends the counting,
    // so call this after such a reset.
    auto n = std::make_shared<int>(0);
    framework::AppEvent::OnEvent(key, framework::MakeEventAction([n](const framework::ObjectRef&) { ++*n; }));
    return n;
  }

  bool Logged(std::string_view text) const {
    for (const auto& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  static std::string ReadSource(const std::string& rel) {
    // A file that cannot be opened gives an empty string, so callers should check for that.
    std::ifstream in(std::string(ZEPH_SOURCE_DIR) + "/" + rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Declared before store_, which is built from its path; members are also destroyed in reverse,
  // so the store goes first.
  testsupport::TempDir temp_;
  platform::WritableStore store_;
  framework::ModuleServices services_;
  std::vector<std::string> scenes_;
  std::vector<std::string> languages_;
  // Timer id to delay and callback. The delay is only recorded for tests to compare.
  std::map<uint64_t, std::pair<double, std::function<void()>>> timers_;
  uint64_t nextTimer_ = 1;
  std::vector<std::string> log_;
  engine::Console::Sink previousSink_;
};

// A module whose entry runs `body`.
inline std::string ModuleWithEntry(const std::string& body) {
  // The body is pasted in as it is, so it must be complete Lua statements; an empty body gives an
  // entry that does nothing.
  return "local Init = {}\nfunction Init.Start()\n" + body + "\nend\nreturn { ETHotfix = { HotfixInit = Init } }\n";
}

}  // namespace hotfixtest
