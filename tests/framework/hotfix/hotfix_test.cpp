/*
 * Drives the module loader from a stored image to a running Lua entry and checks the outcome
 * through the fixture's records and event counters. A typical test stores an image made by
 * ModuleWithEntry, then calls LoadHotfixAssembly and GotoHotfix, or EnterWithRollback for the
 * whole path with a report. Listeners are registered before the entry runs, since modules
 * broadcast from inside it. The rollback tests control what lies under the stored, good and bad
 * names and check which module ends up running. The last test covers the disguise prefix alone.
 */
#include "framework/boot/hotfix/hotfix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "framework/boot/game.h"
#include "framework/boot/game_bootstrap.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/core/event/event_keys.h"
#include "framework/core/frame_define.h"
#include "tests/framework/hotfix/hotfix_fixture.h"
#include "tests/support/watchdog.h"

namespace hotfixtest {
namespace {

using framework::AppEvent;
using framework::DllHelper;
using framework::ModuleEnterReport;
using framework::ObjectRef;

// The broadcast that counts as a module having entered; the Lua bodies below spell the name out as
// a string.
constexpr std::string_view kEntered = framework::EventKeys::Event_UI_Already_EnterGame;

using DefaultModuleTest = HotfixFixture;

// Runs the real module source from the content folder, once for each language setting, with a new
// loader each time.
TEST_F(DefaultModuleTest, ChoosesTheLanguageLoadsTheSceneSetsHooksAndEnters) {
  const std::string image = ReadSource("content/remote/module/hotfix.lua");
  ASSERT_FALSE(image.empty());
  struct Case {
    const char* setting;
    const char* language;
  } cases[] = {{"", "zh_cn/bundled"}, {"en_us", "en_us/bundled"}};
  // An empty setting falls back to converLanguage, which gives "zh_cn"; "en_us" is used as it
  // stands. Both reach setLanguage with isLocal false, hence the "/bundled" ending.
  for (const auto& c : cases) {
    framework::Hotfix::ResetForTests();
    framework::HotfixConfig config;
    config.store = &store_;
    framework::Hotfix::Instance().Configure(config);
    languages_.clear();
    scenes_.clear();
    Store(image);
    services_.languageSetting = c.setting;
    // A new counter for each case: the listener from the case before may still be registered, but
    // it adds to its own number.
    auto entered = Count(kEntered);

    std::optional<ModuleEnterReport> report;
    // The hash is taken over the plain image, not over the disguised bytes that Store wrote.
    hotfix().EnterWithRollback(services_, platform::Sha256Hex(image), [&](const ModuleEnterReport& r) { report = r; });

    ASSERT_TRUE(report) << c.setting;
    EXPECT_TRUE(report->entered);
    EXPECT_FALSE(report->rolledBack);
    EXPECT_EQ(*entered, 1);
    EXPECT_EQ(languages_, std::vector<std::string>{c.language});
    EXPECT_EQ(scenes_, std::vector<std::string>{"Game scene"});
    ASSERT_TRUE(hotfix().FrameHook);
    ASSERT_TRUE(hotfix().PauseHook);
    ASSERT_TRUE(hotfix().QuitHook);
    // The module counts its frames and logs the total on quitting, so 100 calls must give the "100
    // frames" line below.
    for (int i = 0; i < 100; ++i) hotfix().FrameHook();
    hotfix().PauseHook(true);
    hotfix().QuitHook();
    EXPECT_TRUE(Logged("module quits after 100 frames"));
    EXPECT_TRUE(timers_.empty()) << "the time limit is cancelled once the module entered";
    // Entering successfully copies the stored image, still disguised, to the good name, where a
    // later rollback can find it.
    EXPECT_EQ(Stored(DllHelper::kGoodName), Stored(DllHelper::kStoredName));
  }
}

using EntryTest = HotfixFixture;

// The entry asserts on framework.extra, so it can only succeed if the binding was added while the
// register event was being broadcast.
TEST_F(EntryTest, RegisterEventReachesItsListenerBeforeTheEntryRuns) {
  Store(ModuleWithEntry("assert(framework.extra.answer == 42)\nframework.event.broadcast('entry_ran')"));
  std::vector<std::string> order;
  const void* payloadDomain = nullptr;
  // A listener adds a binding of its own (as the database and socket pieces do) in time for the entry.
  AppEvent::OnEvent(framework::FrameDefine::KEY_REGISTER_EVENT, framework::MakeEventAction([&](const ObjectRef& p) {
                      order.push_back("register");
                      // Kept as a bare address to show below that the payload is the loader's own
                      // domain and not another one.
                      payloadDomain = p.Address();
                      auto domain = p.Share<platform::LuaDomain>();
                      ASSERT_TRUE(domain);
                      domain->AddBinding("extra", [](lua_State* L) {
                        lua_newtable(L);
                        lua_pushinteger(L, 42);
                        // Pops the 42 and stores it in the table at -2, which leaves the table on
                        // top of the stack as the value of framework.extra.
                        lua_setfield(L, -2, "answer");
                      });
                    }));
  AppEvent::OnEvent("entry_ran", framework::MakeEventAction([&](const ObjectRef&) { order.push_back("entry"); }));

  ASSERT_TRUE(hotfix().LoadHotfixAssembly().loaded());
  EXPECT_TRUE(hotfix().GotoHotfix(services_));
  EXPECT_EQ(order, (std::vector<std::string>{"register", "entry"}));
  EXPECT_EQ(payloadDomain, hotfix().ILAppDomain.get());
  EXPECT_TRUE(Logged("开始启动hotfix程序."));
  EXPECT_TRUE(Logged("IL所需适配器注册完成"));
  EXPECT_EQ(hotfix().GetHotfixTypes(), std::vector<std::string>{"ETHotfix.HotfixInit"});
  EXPECT_EQ(hotfix().hotfixProtocolCenter, nullptr) << "only the native mode binds the receive entry";
}

// Each hook replaces or clears itself and then broadcasts, so a count of 1 proves that the running
// function outlived its own removal.
TEST_F(EntryTest, AFrameHookThatReplacesItselfFinishesItsCallAndTheNextFrameRunsTheNewOne) {
  Store(ModuleWithEntry(
      "local function second() framework.hooks.set_frame(nil); framework.event.broadcast('second') end\n"
      "framework.hooks.set_frame(function() framework.hooks.set_frame(second); framework.event.broadcast('first') end)"));
  auto first = Count("first");
  auto second = Count("second");
  ASSERT_TRUE(hotfix().LoadHotfixAssembly().loaded());
  ASSERT_TRUE(hotfix().GotoHotfix(services_));
  ASSERT_TRUE(hotfix().FrameHook);
  // Frame 1 runs the first hook, which installs the second; frame 2 runs the second, which clears
  // itself; frames 3 and 4 find no hook.
  for (int i = 0; i < 4; ++i) framework::GameBootstrap::OnUpdate();
  EXPECT_EQ(*first, 1) << "the first hook ran on after replacing itself, once";
  EXPECT_EQ(*second, 1) << "the second ran on after clearing itself, once";
  EXPECT_FALSE(hotfix().FrameHook);
  framework::Game::Close();
}

TEST_F(EntryTest, StoredModuleIsCheckedAgainstItsRecordBeforeLoading) {
  const std::string image = ModuleWithEntry("");
  Store(image);
  const std::string sha = platform::Sha256Hex(image);
  std::string tampered = sha;
  // Changes the first hex digit to one that is sure to differ: 'a' becomes 'b', everything else
  // becomes 'a'.
  tampered[0] = tampered[0] == 'a' ? 'b' : 'a';

  EXPECT_FALSE(hotfix().LoadHotfixAssembly(tampered).loaded());
  EXPECT_TRUE(Logged("dll文件加载失败，无法进入游戏"));
  EXPECT_TRUE(Logged("does not match its version record"));
  EXPECT_TRUE(hotfix().LoadHotfixAssembly(sha).loaded());
  EXPECT_TRUE(hotfix().LoadHotfixAssembly(std::nullopt).loaded()) << "the packaged copy is trusted";

  // One changed byte behind the prefix is caught by the check.
  std::string stored = *Stored(DllHelper::kStoredName);
  // The image ends in a newline, which becomes a space here. The Lua stays valid, so only the hash
  // comparison can refuse it.
  stored.back() = stored.back() == ' ' ? '\n' : ' ';
  ASSERT_TRUE(store_.Write(DllHelper::kStoredName, stored));
  EXPECT_FALSE(hotfix().LoadHotfixAssembly(sha).loaded());

  // Missing and shorter than the prefix: nothing to load.
  ASSERT_TRUE(store_.Write(DllHelper::kStoredName, "short"));
  // Five bytes cannot hold the 32-byte prefix, so removing the disguise gives nothing to load.
  EXPECT_FALSE(hotfix().LoadHotfixAssembly().loaded());
  ASSERT_TRUE(store_.Delete(DllHelper::kStoredName));
  // The same failure line was already logged by the tampered load above, so the log is emptied to
  // make the next check mean something.
  log_.clear();
  EXPECT_FALSE(hotfix().LoadHotfixAssembly().loaded());
  EXPECT_TRUE(Logged("dll文件加载失败，无法进入游戏"));
  // Modules were loaded earlier in this test, but after the failed load there is none left to
  // enter.
  EXPECT_FALSE(hotfix().GotoHotfix(services_));
}

TEST_F(EntryTest, ModuleReachesItsServicesAndNothingElse) {
  // The asserts run inside Lua: a failing one raises an error in the entry, which then shows up as
  // GotoHotfix not succeeding.
  Store(ModuleWithEntry(R"(
    assert(framework.res.load_text('greeting') == 'hello')
    assert(framework.res.load_text('absent') == nil)
    assert(framework.lang.get_text('k') == 'text of k')
    framework.log.info('from the module')
    print('printed', 1)
    framework.event.listen('json_in', function(v) framework.event.broadcast('json_out', { got = v.n + 1 }) end, 'json')
    framework.event.listen('text_in', function(v) framework.event.broadcast('text_out', v .. '!') end)
    framework.timer.delay(2.5, function() framework.event.broadcast('timer_fired') end)
    for name in pairs(framework) do framework.event.broadcast('binding', name) end
    assert(not pcall(function() framework.hooks.set_frame = nil end))
  )"));
  std::vector<std::string> bindings;
  AppEvent::OnEvent("binding", framework::MakeEventAction([&](const ObjectRef& p) { bindings.push_back(*p.As<std::string>()); }));
  std::string jsonOut, textOut;
  AppEvent::OnEvent("json_out", framework::MakeEventAction([&](const ObjectRef& p) { jsonOut = *p.As<std::string>(); }));
  AppEvent::OnEvent("text_out", framework::MakeEventAction([&](const ObjectRef& p) { textOut = *p.As<std::string>(); }));
  auto fired = Count("timer_fired");

  ASSERT_TRUE(hotfix().LoadHotfixAssembly().loaded());
  ASSERT_TRUE(hotfix().GotoHotfix(services_));
  // Lua's pairs gives no fixed order, so the names are sorted before they are compared.
  std::sort(bindings.begin(), bindings.end());
  // The full list of what a module can reach under framework; adding or removing a binding means
  // changing it here too.
  EXPECT_EQ(bindings, (std::vector<std::string>{"audio", "download", "event", "hooks", "lang", "log", "res", "scene",
                                                "timer", "tuning"}));
  EXPECT_TRUE(Logged("from the module\t\t\t\nstack traceback:"));
  EXPECT_TRUE(Logged("printed\t1\nstack traceback:"));

  // The 'json' argument to listen turns the text payload into a table, so n = 41 becomes got = 42;
  // a table broadcast by the module reaches C++ as JSON text. Without that argument, the text is
  // passed on unchanged.
  AppEvent::BroadCastEvent("json_in", ObjectRef::Of(std::string(R"({"n": 41})")));
  EXPECT_EQ(jsonOut, R"({"got":42})");
  AppEvent::BroadCastEvent("text_in", ObjectRef::Of(std::string("hi")));
  EXPECT_EQ(textOut, "hi!");
  // The module's own timer is the only one pending, as GotoHotfix by itself starts no time limit.
  ASSERT_EQ(timers_.size(), 1u);
  EXPECT_EQ(timers_.begin()->second.first, 2.5);
  ElapseTimers();
  EXPECT_EQ(*fired, 1);

  // Once unloaded, the module hears nothing more.
  hotfix().Unload();
  // Emptied first, so that the "hi!" from before cannot be mistaken for a new answer.
  textOut.clear();
  AppEvent::BroadCastEvent("text_in", ObjectRef::Of(std::string("hi")));
  EXPECT_EQ(textOut, "");
}

// Replaces the services with recorders and keeps the callbacks the module hands over, so the test
// can call them when it likes, even after Unload.
TEST_F(EntryTest, ModuleDrivesThePlayDownloadLoadsUnloadsPlaysSoundsAndTunes) {
  std::vector<std::string> calls;
  std::function<void(double, double)> report;
  services_.startPlayDownload = [&](std::function<void(double, double)> progress) {
    report = std::move(progress);
    calls.push_back("start");
    return true;
  };
  services_.stopPlayDownload = [&] { calls.push_back("stop"); };
  services_.playDownloadProgress = [] { return std::make_pair(0.5, 12.0); };
  std::function<void(const std::optional<std::string>&)> pendingLoad;
  services_.loadTextAsync = [&](const std::string& name, std::function<void(const std::optional<std::string>&)> done) {
    calls.push_back("async " + name);
    // The load is left unfinished, so the entry has to return without waiting for the text.
    pendingLoad = std::move(done);
  };
  services_.unloadAsset = [&](const std::string& name) { calls.push_back("unload " + name); };
  services_.icon = [](const std::string& key) -> std::optional<std::string> {
    if (key == "coin") return std::string("icon_coin.png");
    return std::nullopt;
  };
  services_.playSound = [&](const std::string& name) {
    calls.push_back("play " + name);
    return name == "point_won";
  };
  services_.stopSounds = [&] { calls.push_back("stop sounds"); };
  // std::to_string writes six decimals, so 0.25 is recorded as "volume 0.250000".
  services_.setVolume = [&](double v) { calls.push_back("volume " + std::to_string(v)); };
  // Starts with a value, so that being empty at the end can only come from the module calling
  // tuning.set(nil).
  std::optional<std::string> tuning = std::string("unset");
  services_.setTuning = [&](const std::optional<std::string>& text) {
    tuning = text;
    // The pair reaches Lua as two return values: the keys taken first, then the faults, each a
    // list indexed from 1.
    return std::make_pair(std::vector<std::string>{"match.opponentSpeed"}, std::vector<std::string>{"match.nope: unknown key"});
  };
  Store(ModuleWithEntry(R"(
    assert(framework.download.start(function(p, speed) framework.event.broadcast('progress', p .. ' ' .. speed) end))
    local p, speed = framework.download.progress()
    assert(p == 0.5 and speed == 12)
    framework.download.stop()
    framework.res.load_text_async('greeting', function(t) framework.event.broadcast('loaded', t or 'none') end)
    framework.res.unload('greeting')
    assert(framework.res.icon('coin') == 'icon_coin.png' and framework.res.icon('gem') == nil)
    assert(framework.audio.play('point_won') and not framework.audio.play('nothing'))
    framework.audio.stop()
    framework.audio.volume(0.25)
    local taken, faults = framework.tuning.set({match = {opponentSpeed = 3}})
    assert(taken[1] == 'match.opponentSpeed' and faults[1] == 'match.nope: unknown key')
    framework.event.listen('end_experiment', function() framework.tuning.set(nil) end)
  )"));
  std::string progress, loaded;
  AppEvent::OnEvent("progress", framework::MakeEventAction([&](const ObjectRef& p) { progress = *p.As<std::string>(); }));
  AppEvent::OnEvent("loaded", framework::MakeEventAction([&](const ObjectRef& p) { loaded = *p.As<std::string>(); }));
  ASSERT_TRUE(hotfix().LoadHotfixAssembly().loaded());
  ASSERT_TRUE(hotfix().GotoHotfix(services_));
  // Checks the order as well as the calls; reading the progress and looking up icons leave no
  // entry.
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop", "async greeting", "unload greeting", "play point_won",
                                             "play nothing", "stop sounds", "volume 0.250000"}));
  ASSERT_TRUE(tuning);
  // Both sides are parsed, so spacing and key order do not matter.
  EXPECT_EQ(nlohmann::json::parse(*tuning), nlohmann::json::parse(R"({"match": {"opponentSpeed": 3}})"));
  ASSERT_TRUE(report);
  report(0.25, 40);
  // The numbers arrive in Lua as floats, so the whole number 40 is printed as "40.0".
  EXPECT_EQ(progress, "0.25 40.0");
  ASSERT_TRUE(pendingLoad);
  // An absent text arrives as nil, so the module's "t or 'none'" gives "none".
  pendingLoad(std::nullopt);
  EXPECT_EQ(loaded, "none");
  AppEvent::BroadCastEvent("end_experiment");
  EXPECT_FALSE(tuning);
  // Once unloaded, the module's callbacks are not called.
  hotfix().Unload();
  progress.clear();
  // The host still holds the callback here; calling it after Unload must be harmless and must not
  // run module code.
  report(0.5, 1);
  EXPECT_EQ(progress, "");
}

// The three ways a new module fails, each rolled back to the kept good one.
class RollbackTest : public HotfixFixture {
 protected:
  void SetUp() override {
    Store(ModuleWithEntry("framework.hooks.set_frame(function() framework.event.broadcast('good_frame') end)\n"
                          "framework.event.broadcast('Event_UI_Already_EnterGame')"),
          DllHelper::kGoodName);
  }
};

TEST_F(RollbackTest, FailedNewModuleIsSetAsideAndTheGoodOneEntered) {
  const testsupport::Watchdog deadline(std::chrono::seconds(20));  // one module loops for ever
  struct Case {
    const char* name;
    std::string image;
    // False means the failure shows up within EnterWithRollback itself. True means the entry
    // returns normally without ever reporting, so only the time limit can refuse the module.
    bool needsTimeout;
  } cases[] = {
      {"does not load", "return {", false},
      {"raises in its entry", ModuleWithEntry("error('broken entry')"), false},
      {"stopped by its budget", ModuleWithEntry("while true do end"), false},
      {"never reports", ModuleWithEntry("framework.event.listen('ping', function() framework.event.broadcast('bad_alive') end)\n"
                                        "framework.hooks.set_frame(function() end)"),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    framework::Hotfix::ResetForTests();
    framework::HotfixConfig config;
    config.store = &store_;
    // This is a new config object, so the fixture's small budget has to be set again; the looping
    // case runs until it is used up.
    config.settings.limits.instructionBudget = 500'000;
    config.settings.enterTimeoutSeconds = 7;
    framework::Hotfix::Instance().Configure(config);
    // Drops the counters and listeners of the previous case, and therefore has to come before the
    // calls to Count.
    AppEvent::Reset();
    timers_.clear();
    // Only the stored slot is refilled; the good copy from SetUp has to survive each rollback for
    // the next case to work.
    Store(c.image);
    auto goodFrames = Count("good_frame");
    auto badAlive = Count("bad_alive");

    std::optional<ModuleEnterReport> report;
    hotfix().EnterWithRollback(services_, platform::Sha256Hex(c.image), [&](const ModuleEnterReport& r) { report = r; });
    if (c.needsTimeout) {
      // No report yet: the entry finished, and the loader is waiting for the entered event with a
      // timer of the configured 7 seconds.
      EXPECT_FALSE(report);
      ASSERT_EQ(timers_.size(), 1u);
      EXPECT_EQ(timers_.begin()->second.first, 7);
      ElapseTimers();
    }
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->entered);
    EXPECT_TRUE(report->rolledBack);
    EXPECT_FALSE(report->refused.empty());
    // The refused image is moved, still disguised, from the stored name to the bad name.
    EXPECT_FALSE(Stored(DllHelper::kStoredName));
    EXPECT_EQ(Stored(DllHelper::kBadName), framework::FakerTools::Instance().Faker(c.image));
    ASSERT_TRUE(hotfix().FrameHook);
    hotfix().FrameHook();
    EXPECT_EQ(*goodFrames, 1) << "the hooks are the good module's";
    // Only the module that never reports listens to "ping", so this matters for that case: its
    // listener was registered and must be gone after the rollback.
    AppEvent::BroadCastEvent("ping");
    EXPECT_EQ(*badAlive, 0) << "the failed module's listeners are gone";
    EXPECT_TRUE(timers_.empty());
    // Restore the stored slot for the next case.
    ASSERT_TRUE(store_.Delete(DllHelper::kBadName));
  }
}

TEST_F(RollbackTest, WithoutAGoodCopyNothingIsEnteredAndTheSlowModuleKeepsRunning) {
  // Removes the copy made by SetUp, so a failure has nothing to fall back to.
  ASSERT_TRUE(store_.Delete(DllHelper::kGoodName));
  Store(ModuleWithEntry("error('broken entry')"));
  std::optional<ModuleEnterReport> report;
  hotfix().EnterWithRollback(services_, std::nullopt, [&](const ModuleEnterReport& r) { report = r; });
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->entered);
  EXPECT_FALSE(report->rolledBack);
  EXPECT_TRUE(Logged("no module could be entered"));

  // A slow module with nothing to fall back to is left running, and may still report.
  report.reset();
  const std::string slow = ModuleWithEntry("framework.event.listen('late', function() framework.event.broadcast('Event_UI_Already_EnterGame') end)");
  Store(slow);
  // The callback holds a reference to report and runs after this call has returned, so report must
  // live until the late broadcast below.
  hotfix().EnterWithRollback(services_, platform::Sha256Hex(slow), [&](const ModuleEnterReport& r) { report = r; });
  // The time limit passes, yet no failure is reported and the module's "late" listener stays
  // registered.
  ElapseTimers();
  EXPECT_FALSE(report);
  AppEvent::BroadCastEvent("late");
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->entered);
  EXPECT_EQ(Stored(DllHelper::kGoodName), Stored(DllHelper::kStoredName)) << "it becomes the good copy";
}

TEST(FakerToolsTest, PrefixIsAddedAndRemovedOnlyWhenThereIsOne) {
  testsupport::TempDir empty;
  // Separate instances, so the shared one used by Store keeps its own prefix.
  framework::FakerTools with, without;
  with.Init(engine::BuiltinAssets(std::string(ZEPH_SOURCE_DIR) + "/content"));
  // An empty folder has no prefix to offer, so FakerBytesArray stays unset and images pass through
  // unchanged both ways.
  without.Init(engine::BuiltinAssets(empty.path()));
  ASSERT_TRUE(with.FakerBytesArray);
  EXPECT_EQ(with.FakerBytesArray->size(), 32u);
  EXPECT_FALSE(without.FakerBytesArray);

  const std::string image = "return {}";
  EXPECT_EQ(with.Faker(image), *with.FakerBytesArray + image);
  EXPECT_EQ(with.UnFaker(with.Faker(image)), image);
  EXPECT_EQ(without.Faker(image), image);
  EXPECT_EQ(without.UnFaker(image), image);
  for (const auto* tools : {&with, &without}) {
    // No image in gives no image out, with or without a prefix.
    EXPECT_FALSE(tools->Faker(std::nullopt));
    EXPECT_FALSE(tools->UnFaker(std::nullopt));
  }
  // Nine characters are fewer than the 32 of the prefix, so the result is nothing rather than a
  // cut-off image.
  EXPECT_FALSE(with.UnFaker(std::string("too short"))) << "shorter than the prefix";
  // Exactly the prefix is the smallest accepted input and gives an empty image, which differs from
  // no image.
  EXPECT_EQ(with.UnFaker(*with.FakerBytesArray), "");
}

}  // namespace
}  // namespace hotfixtest
