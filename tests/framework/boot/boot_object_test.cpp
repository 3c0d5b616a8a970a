// The boot object, its forwarding and the type registry, in a bare engine.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/scene/engine.h"
#include "engine/scene/game_object.h"
#include "framework/boot/code_module.h"
#include "framework/boot/common_define.h"
#include "framework/boot/event_system.h"
#include "framework/boot/framework_start.h"
#include "framework/boot/game.h"
#include "framework/boot/game_bootstrap.h"
#include "framework/boot/game_main.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/service_container.h"
#include "platform/io/one_thread_synchronization_context.h"
#include "tests/framework/boot/boot_rig.h"

namespace {

// The registry makes its own instance from the declared type, so the counts are static for the
// test to read them. They outlive a test and must be zeroed before use.
struct Counter : framework::IUpdateSystem, framework::ILateUpdateSystem {
  static inline int updates = 0, lates = 0;
  void Update() override { ++updates; }
  void LateUpdate() override { ++lates; }
};

// The boot code keeps its state in process-wide objects, so it is reset on both sides of a test.
// The engine is a member: it is built before SetUp and destroyed after TearDown, so the second
// reset runs while the boot object still exists.
class BootObject : public testing::Test {
 protected:
  void SetUp() override { boottest::ResetProcessState(); }
  void TearDown() override { boottest::ResetProcessState(); }

  // Fields of the component may still be set after AddComponent, as long as that happens before
  // the first frame, which is when the frame rate is worked out.
  framework::GameMain* AddBootObject(int targetFrameRate = 60) {
    auto* go = eng.scene().CreateObject("GameMain");
    auto* gm = go->AddComponent<framework::GameMain>();
    gm->TargetFrameRate = targetFrameRate;
    return gm;
  }

  engine::Engine eng;
};

TEST_F(BootObject, FrameRateIsSixtyAboveTwentyNineElseThirty) {
  // The pairs sit on both sides of the threshold: 29 still gives 30, while 30 already gives 60.
  // The result is one of two rates, so 45 gives 60 and not 45.
  for (auto [target, rate] : {std::pair{29, 30}, {30, 60}, {45, 60}, {1, 30}}) {
    // Instance and the frame rate are static, so without this reset a pass could see what the
    // previous one left.
    framework::GameMain::ResetForTests();
    engine::Engine e;
    auto* gm = e.scene().CreateObject("GameMain")->AddComponent<framework::GameMain>();
    gm->TargetFrameRate = target;
    EXPECT_EQ(framework::GameMain::Instance, gm) << "Instance is set at creation";
    e.RunFrame(1.0 / 60);
    EXPECT_EQ(framework::GameMain::ApplicationFrameRate, rate) << target;
    EXPECT_TRUE(gm->gameObject().survivesSceneLoad());
  }
}

TEST_F(BootObject, FullPathsAreKeptFromTheirFirstRead) {
  auto* gm = AddBootObject();
  gm->GameName = "ZEPH";
  gm->ResInternalRootBasePath = "http://cn.example";
  gm->ResOverseaBaseRootPath = "http://os.example/cdn";
  EXPECT_EQ(gm->InternalResFullPath(), "http://cn.example/ZEPH/GameResourcesUpdate");
  gm->GameName = "OTHER";
  EXPECT_EQ(gm->InternalResFullPath(), "http://cn.example/ZEPH/GameResourcesUpdate");
  // The two paths are kept separately. This one is read for the first time after the rename, so it
  // is built with OTHER while the internal path still holds ZEPH.
  EXPECT_EQ(gm->OverseaResFullPath(), "http://os.example/cdn/OTHER/GameResourcesUpdate");
}

TEST_F(BootObject, QuitBeforeBootstrapOnlySetsTheFlag) {
  auto* gm = AddBootObject();
  eng.RunFrame(1.0 / 60);
  // No callbacks have been wired at this point, so pause and quit must both cope with empty ones.
  gm->OnApplicationPause(true);
  gm->OnApplicationQuit();
  EXPECT_TRUE(framework::CommonDefine::IsApplicationQuit);
  EXPECT_FALSE(framework::Game::HasEventSystem()) << "nothing was created or closed";
}

TEST_F(BootObject, BootstrapForwardsFramesToTheQueueHooksAndRegistryUntilQuit) {
  Counter::updates = Counter::lates = 0;
  // The type has to be declared under its module before Add names that module, since Add makes the
  // systems from what is declared there.
  framework::CodeModule::DeclareType<Counter>(framework::CodeModule::kGameModule, "Counter",
                                              framework::CodeTypeMark::ComponentSystem);
  framework::Game::EventSystem().Add(framework::DLLType::Hotfix, framework::CodeModule::kGameModule);

  auto* gm = AddBootObject();
  int frameHooks = 0, quitHooks = 0, drained = 0;
  bool pausedSeen = false;
  auto& hotfix = framework::Hotfix::Instance();
  hotfix.FrameHook = [&] { ++frameHooks; };
  hotfix.QuitHook = [&] { ++quitHooks; };
  hotfix.PauseHook = [&](bool p) { pausedSeen = p; };
  // Wires the callbacks only (no environment: the initialisation is not what this test is about).
  framework::GameMain::UpdateCallback = &framework::GameBootstrap::OnUpdate;
  framework::GameMain::LateUpdateCallback = &framework::GameBootstrap::OnLateUpdate;
  framework::GameMain::ApplicationQuitCalblack = &framework::GameBootstrap::OnAppQuitEvent;
  framework::GameMain::ApplicationPauseCallback = &framework::GameBootstrap::OnAppPauseEvent;

  // Posted from a worker: runs at the start of the next frame's forwarding, with what it posts.
  std::thread([&] {
    // The join below guarantees that the callback is queued before the first frame. It then runs
    // inside RunFrame on the test's thread, so drained needs no lock.
    platform::OneThreadSynchronizationContext::Instance().Post(
        [&](void*) {
          ++drained;
          platform::OneThreadSynchronizationContext::Instance().Post([&](void*) { ++drained; }, nullptr);
        },
        nullptr);
  }).join();
  eng.RunFrame(1.0 / 60);
  eng.RunFrame(1.0 / 60);
  EXPECT_EQ(drained, 2);
  EXPECT_EQ(frameHooks, 2);
  EXPECT_EQ(Counter::updates, 2);
  EXPECT_EQ(Counter::lates, 2);
  gm->OnApplicationPause(true);
  EXPECT_TRUE(pausedSeen);

  // Quitting calls the quit hook, closes Game and clears the callbacks, so the extra frame below
  // reaches no hook and frameHooks stays at 2.
  gm->OnApplicationQuit();
  EXPECT_EQ(quitHooks, 1);
  EXPECT_FALSE(framework::Game::HasEventSystem()) << "Game.Close ran";
  EXPECT_FALSE(framework::GameMain::UpdateCallback) << "callbacks are cleared after the quit";
  eng.RunFrame(1.0 / 60);
  EXPECT_EQ(frameHooks, 2);
}

TEST_F(BootObject, RegistryMakesOneOfEachMarkedClassAndReportsHandlersThatAreNoEvent) {
  // Carries the event handler mark without being an event, so the registry has to leave it out by
  // looking at the type and not just the mark.
  struct NotAnEvent : framework::ICodeType {};
  framework::FrameworkStart::DeclareFrameworkTypes();
  framework::CodeModule::DeclareType<NotAnEvent>(framework::CodeModule::kFrameworkModule, "NotAnEvent",
                                                 framework::CodeTypeMark::EventHandler);
  framework::EventSystem registry;
  registry.Add(framework::DLLType::Model, framework::CodeModule::kFrameworkModule);
  // A module nobody declared adds nothing and does not throw, so the count below stays at the one
  // framework event.
  registry.Add(framework::DLLType::Hotfix, "NoSuchModule");
  EXPECT_EQ(registry.eventCount(), 1u);
  ASSERT_NE(registry.GetEvent("FrameworkStart"), nullptr);
  EXPECT_EQ(registry.GetEvent("NotAnEvent"), nullptr);
  EXPECT_THROW(registry.GetEvent("FrameworkStart")->Run(), std::logic_error);
}

// Each frame's pass runs the systems by kind (the framework's before the game's, whatever the order
// they were registered in), each kind in declaration order; a kind registered again runs only its
// new systems, also when a class of the new module fails to be made; a system with one of the two
// hooks is left out of the other pass.
TEST_F(BootObject, RegistryRunsTheSystemsByKindThenDeclarationAndReplacesAKindRegisteredAgain) {
  // Local classes cannot use automatic variables of the enclosing function, hence static; the
  // clear keeps a repeated run in the same process from seeing old text.
  static std::string calls;
  calls.clear();
  struct Both : framework::IUpdateSystem, framework::ILateUpdateSystem {
    void Update() override { calls += "U" + std::string(name()); }
    void LateUpdate() override { calls += "L" + std::string(name()); }
    virtual const char* name() const = 0;
  };
  struct A : Both { const char* name() const override { return "a"; } };
  struct B : Both { const char* name() const override { return "b"; } };
  struct C : Both { const char* name() const override { return "c"; } };
  struct LateOnly : framework::ILateUpdateSystem {
    void LateUpdate() override { calls += "Ld"; }
  };
  struct Fails : framework::ICodeType {
    Fails() { throw std::runtime_error("cannot be made"); }
  };
  using framework::CodeModule;
  using framework::CodeTypeMark;
  // Both orders are set against the expected one: B is declared before A, and the game module is
  // added before the framework. A still comes first because its kind, Model, runs ahead of Hotfix.
  CodeModule::DeclareType<B>("game one", "B", CodeTypeMark::ComponentSystem);
  CodeModule::DeclareType<LateOnly>("game one", "LateOnly", CodeTypeMark::ComponentSystem);
  CodeModule::DeclareType<C>("game two", "C", CodeTypeMark::ComponentSystem);
  CodeModule::DeclareType<A>("framework", "A", CodeTypeMark::ComponentSystem);
  framework::EventSystem registry;
  registry.Add(framework::DLLType::Hotfix, "game one");
  registry.Add(framework::DLLType::Model, "framework");
  registry.Update();
  registry.LateUpdate();
  // The whole Update pass comes before the LateUpdate pass; LateOnly shows up only in the second,
  // as Ld after Lb.
  EXPECT_EQ(calls, "UaUbLaLbLd");
  calls.clear();
  registry.Add(framework::DLLType::Hotfix, "game two");
  registry.Update();
  registry.LateUpdate();
  EXPECT_EQ(calls, "UaUcLaLc");
  // The two are A, untouched under Model, and C, which took the place of B and LateOnly under
  // Hotfix.
  EXPECT_EQ(registry.systemCount(), 2u);

  CodeModule::DeclareType<B>("game three", "B", CodeTypeMark::ComponentSystem);
  // The failing class stands between two good ones: B is made before the exception and stays
  // registered, while C is never reached.
  CodeModule::DeclareType<Fails>("game three", "Fails", CodeTypeMark::ComponentSystem);
  CodeModule::DeclareType<C>("game three", "C", CodeTypeMark::ComponentSystem);
  EXPECT_THROW(registry.Add(framework::DLLType::Hotfix, "game three"), std::runtime_error);
  calls.clear();
  registry.Update();
  registry.LateUpdate();
  EXPECT_EQ(calls, "UaUbLaLb") << "what was made before the failure runs; nothing of game two is left";
}

TEST_F(BootObject, ServiceContainerDispatchesTheStartRouteOnItsFirstFrame) {
  auto* container = eng.scene().CreateObject("Services")->AddComponent<framework::ServiceContainer>();
  int starts = 0;
  // The route must be bound before the first frame, because the container dispatches it then and
  // does not repeat it on the second.
  container->Bind(std::string(framework::ServiceContainer::kStartRoute), [&] { ++starts; });
  EXPECT_FALSE(container->Dispatch("bootstrap://unknown"));
  eng.RunFrame(1.0 / 60);
  eng.RunFrame(1.0 / 60);
  EXPECT_EQ(starts, 1);
}

}  // namespace
