/*
 * Pins down the order in which the engine calls component hooks within a frame, and what a scene
 * switch keeps or removes. The tests attach HookLog components that append entries such as
 * "ball.Update" to a shared vector, run whole frames, and compare the vector with the expected
 * order. Setup entries are cleared or skipped by remembering the log's size, so a comparison
 * covers only the frames of interest. The log is held by reference throughout and has to be
 * declared before the engine, which still writes to it while shutting down.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/console.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/engine.h"
#include "tests/engine/hook_log.h"
#include "tests/engine/on_update.h"

namespace engine {
namespace {

using enginetest::HookLog;
using enginetest::OnUpdate;

constexpr double kFrame = 1.0 / 60.0;

// A coroutine that adds one entry after the wait. The entry is taken by value so that it lives in
// the coroutine's own state across the suspension, while log stays a reference and must outlive
// the sequence.
Sequence Note(std::vector<std::string>& log, std::string entry, double wait) {
  co_await Wait(wait);
  log.push_back(std::move(entry));
}

// Every entry occurs once, and every entry of a phase comes before every entry of the next one.
void ExpectPhases(const std::vector<std::string>& log, const std::vector<std::vector<std::string>>& phases) {
  // Tracks the position of the last entry of the phase before. For a log of a, b, c and phases {b,
  // a}, {c}, the first phase spans 0 to 1 and the second starts at 2, which passes; the order
  // inside a phase is free. Phases must not be empty, since an empty one would set previousEnd
  // back to −1.
  size_t listed = 0;
  long previousEnd = -1;
  for (const auto& phase : phases) {
    long first = static_cast<long>(log.size()), last = -1;
    for (const auto& entry : phase) {
      ++listed;
      EXPECT_EQ(std::count(log.begin(), log.end(), entry), 1) << entry;
      const long at = std::find(log.begin(), log.end(), entry) - log.begin();
      first = std::min(first, at);
      last = std::max(last, at);
    }
    EXPECT_GT(first, previousEnd) << "phase starting with " << phase.front() << " began too early";
    previousEnd = last;
  }
  // Each listed entry was found exactly once, so equal totals mean that the log holds nothing
  // else.
  EXPECT_EQ(listed, log.size()) << "the log holds entries no phase names";
}

TEST(FrameOrderTest, StartsThenPhysicsThenUpdateThenSequencesThenLateUpdateThenDrawRemovalsAndSwitch) {
  std::vector<std::string> log;  // outlives the engine, whose shutdown still logs OnDestroy
  Engine engine;
  engine.scenes().Register("court", [&](Scene& s) {
    GameObject* trigger = s.CreateObject("trigger");
    trigger->AddComponent<BoxCollider>(Vec3(2.0f), true);
    trigger->AddComponent<HookLog>(log);
    GameObject* ball = s.CreateObject("ball");
    ball->AddComponent<SphereCollider>(0.1f);
    // Both objects are created at the same default place, so the sphere lies inside the box;
    // without gravity it stays there for the physics step.
    ball->AddComponent<RigidBody>()->SetUseGravity(false);
    ball->AddComponent<HookLog>(log);
    s.CreateObject("doomed")->AddComponent<HookLog>(log);
  });
  engine.scenes().Register("next", [&](Scene& s) { s.CreateObject("next")->AddComponent<HookLog>(log); });
  ASSERT_TRUE(engine.LoadSceneNow("court"));
  engine.sequences().Start(engine.scene().Find("ball"), Note(log, "sequence", 0.0));
  engine.SetDrawHook([&] { log.push_back("draw"); });
  // Drops the Awake entries from loading the scene, which the phases below do not list.
  log.clear();

  // Both requests are made before the frame but carried out at its end: doomed still gets its
  // Start, Update and LateUpdate, and its OnDestroy comes after the draw and before the old
  // scene's other objects go.
  engine.scene().Destroy(engine.scene().Find("doomed"));
  EXPECT_TRUE(engine.scenes().LoadScene("next"));
  engine.RunFrame(GameTime::kFixedStep);  // exactly one physics step
  // The two sides of the trigger contact share a phase, so either may be told first. There is no
  // "next.Start", because the new scene only wakes in the frame that switches to it.
  ExpectPhases(log, {
                        {"trigger.Start", "ball.Start", "doomed.Start"},
                        {"ball.Trigger:trigger", "trigger.Trigger:ball"},
                        {"trigger.Update", "ball.Update", "doomed.Update"},
                        {"sequence"},
                        {"trigger.LateUpdate", "ball.LateUpdate", "doomed.LateUpdate"},
                        {"draw"},
                        {"doomed.OnDestroy"},
                        {"trigger.OnDestroy", "ball.OnDestroy"},
                        {"next.Awake"},
                    });
  EXPECT_EQ(engine.scene().name(), "next");
}

TEST(FrameOrderTest, ObjectsCreatedDuringAFrameActFromTheNextOne) {
  std::vector<std::string> log;  // outlives the engine, whose shutdown still logs OnDestroy
  Engine engine;
  // Awake comes once the template's builder has finished, so a component sees the whole tree.
  class CountsChildrenOnAwake final : public Component {
   public:
    explicit CountsChildrenOnAwake(size_t& n) : n_(n) {}
    void Awake() override { n_ = transform().children().size(); }

   private:
    size_t& n_;
  };
  size_t childrenSeenOnAwake = 0;
  auto prefab = MakePrefab("spawnedPrefab", [&](Scene& s) {
    GameObject* root = s.CreateObject("fromPrefab");
    root->transform().SetRotation(Euler(0.0f, 90.0f, 0.0f));
    root->AddComponent<HookLog>(log);
    root->AddComponent<CountsChildrenOnAwake>(childrenSeenOnAwake);
    s.CreateObject("part", &root->transform())->AddComponent<HookLog>(log);
    return root;
  });
  GameObject* spawnedByPrefab = nullptr;
  GameObject* spawner = engine.scene().CreateObject("spawner");
  spawner->AddComponent<OnUpdate>([&] {
    // The callback runs in each frame's Update; without this guard the second frame would spawn
    // again and add entries to the log.
    if (engine.time().frameCount() != 1) return;
    log.push_back("spawn");
    engine.scene().CreateObject("created")->AddComponent<HookLog>(log);
    spawnedByPrefab = engine.scene().Instantiate(*prefab, Vec3(1.0f, 2.0f, 3.0f));
  });
  engine.RunFrame(kFrame);
  // The new objects wake inside the spawner's Update, in creation order, yet get no LateUpdate in
  // this frame although that phase is still to come.
  EXPECT_EQ(log, (std::vector<std::string>{"spawn", "created.Awake", "fromPrefab.Awake", "part.Awake"}));
  ASSERT_NE(spawnedByPrefab, nullptr);
  EXPECT_EQ(childrenSeenOnAwake, 1u);
  // The position comes from the Instantiate call, while the rotation set by the builder is kept.
  EXPECT_EQ(spawnedByPrefab->transform().position(), Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_NEAR(spawnedByPrefab->transform().eulerAngles().y, 90.0f, 1e-3f) << "the template's own rotation";
  log.clear();
  engine.RunFrame(kFrame);
  // All pending Starts run before the first Update, so no new object is updated while another
  // still waits to start.
  EXPECT_EQ(log, (std::vector<std::string>{"created.Start", "fromPrefab.Start", "part.Start", "created.Update",
                                           "fromPrefab.Update", "part.Update", "created.LateUpdate",
                                           "fromPrefab.LateUpdate", "part.LateUpdate"}));
}

// An Awake may build objects of its own while the batch it belongs to is being woken: that inner
// batch wakes at once, the rest of the outer batch after it, and later batches still wake.
TEST(FrameOrderTest, AnAwakeThatBuildsObjectsWakesThemAtOnceAndTheRestOfItsBatchAfter) {
  std::vector<std::string> log;  // outlives the engine, whose shutdown still logs OnDestroy
  Engine engine;
  auto inner = MakePrefab("inner", [&](Scene& s) {
    GameObject* root = s.CreateObject("inner");
    root->AddComponent<HookLog>(log);
    s.CreateObject("innerPart", &root->transform())->AddComponent<HookLog>(log);
    return root;
  });
  class BuildsOnAwake final : public Component {
   public:
    // Keeps only a reference, so the prefab has to outlive the components built with it; inner
    // lives until the end of the test.
    explicit BuildsOnAwake(const Prefab& p) : p_(p) {}
    void Awake() override { scene().Instantiate(p_, Vec3(0.0f)); }

   private:
    const Prefab& p_;
  };
  auto outer = MakePrefab("outer", [&](Scene& s) {
    GameObject* root = s.CreateObject("outer");
    // Added before HookLog on the same object, so its Awake builds the inner objects before
    // "outer.Awake" is logged. This order is what puts the inner entries first in the expected
    // log.
    root->AddComponent<BuildsOnAwake>(*inner);
    root->AddComponent<HookLog>(log);
    s.CreateObject("outerPart", &root->transform())->AddComponent<HookLog>(log);
    return root;
  });
  engine.scene().Instantiate(*outer, Vec3(0.0f));
  EXPECT_EQ(log, (std::vector<std::string>{"inner.Awake", "innerPart.Awake", "outer.Awake", "outerPart.Awake"}));
  log.clear();
  // Separate top-level batches after the nested one, showing that nesting did not leave the waking
  // of later batches switched off or out of order.
  for (int i = 0; i < 3; ++i) engine.scene().Instantiate(*inner, Vec3(0.0f));
  EXPECT_EQ(log, (std::vector<std::string>{"inner.Awake", "innerPart.Awake", "inner.Awake", "innerPart.Awake",
                                           "inner.Awake", "innerPart.Awake"}));
  log.clear();
  engine.RunFrame(kFrame);
  // Four inner objects: one built by outer's Awake and three by the loop above.
  EXPECT_EQ(std::count(log.begin(), log.end(), "inner.Start"), 4);
  EXPECT_EQ(std::count(log.begin(), log.end(), "outer.Start"), 1);
}

TEST(FrameOrderTest, AComponentStartsOnceItIsActiveAndEnabled) {
  std::vector<std::string> log;  // outlives the engine, whose shutdown still logs OnDestroy
  Engine engine;
  GameObject* sleeper = engine.scene().CreateObject("sleeper");
  // Made inactive before the component is added, so the log shows that Awake runs even on an
  // inactive object while Start waits for activation.
  sleeper->SetActive(false);
  sleeper->AddComponent<HookLog>(log);
  for (int i = 0; i < 3; ++i) engine.RunFrame(kFrame);
  EXPECT_EQ(log, std::vector<std::string>{"sleeper.Awake"});
  sleeper->SetActive(true);
  engine.RunFrame(kFrame);
  engine.RunFrame(kFrame);
  // Start comes once, in the first frame after activation, and the second frame goes straight to
  // Update.
  EXPECT_EQ(log, (std::vector<std::string>{"sleeper.Awake", "sleeper.Start", "sleeper.Update", "sleeper.LateUpdate",
                                           "sleeper.Update", "sleeper.LateUpdate"}));
}

// Registers two scenes for the switch tests: "menu", with one surviving and one ordinary object,
// each with a child, and "game", with two plain objects. The builders capture this, so their
// objects log into the fixture's own vector.
class SceneSwitchTest : public testing::Test {
 protected:
  SceneSwitchTest() {
    engine.scenes().Register("menu", [this](Scene& s) {
      GameObject* keeper = s.CreateObject("keeper");
      // Set on the parent alone; the tests expect its child to survive along with it.
      keeper->SetSurvivesSceneLoad(true);
      keeper->AddComponent<HookLog>(log);
      s.CreateObject("keeperChild", &keeper->transform())->AddComponent<HookLog>(log);
      GameObject* plain = s.CreateObject("plain");
      plain->AddComponent<HookLog>(log);
      s.CreateObject("plainChild", &plain->transform())->AddComponent<HookLog>(log);
    });
    engine.scenes().Register("game", [this](Scene& s) {
      s.CreateObject("a")->AddComponent<HookLog>(log);
      s.CreateObject("b")->AddComponent<HookLog>(log);
    });
  }

  // Copies the entries added since the log had mark elements, so a test can look at one frame
  // without clearing the log.
  std::vector<std::string> LogSince(size_t mark) const { return {log.begin() + static_cast<long>(mark), log.end()}; }

  std::vector<std::string> log;  // outlives the engine, whose shutdown still logs OnDestroy
  Engine engine;
};

TEST_F(SceneSwitchTest, ALoadTakesEffectAtTheEndOfTheFrameAndKeepsOnlyTheSurvivors) {
  ASSERT_TRUE(engine.LoadSceneNow("menu"));
  const uint64_t loads = engine.scenes().loads();
  // These handles turn false once their object is destroyed, so they can still be asked after the
  // switch, when raw pointers would dangle.
  Ref<GameObject> keeper(engine.scene().Find("keeper"));
  Ref<GameObject> keeperChild(engine.scene().Find("keeperChild"));
  Ref<GameObject> plain(engine.scene().Find("plain"));
  Ref<GameObject> plainChild(engine.scene().Find("plainChild"));
  std::vector<std::string> seqLog;
  // At 1/60 s a frame, 0.1 s takes about six frames. The switch comes at the end of the second, so
  // both sequences are still waiting when plain is destroyed.
  engine.sequences().Start(keeper.get(), Note(seqLog, "keeper", 0.1));
  engine.sequences().Start(plain.get(), Note(seqLog, "plain", 0.1));
  engine.RunFrame(kFrame);

  bool stillMenuInLateFrame = false;
  class AskInUpdate final : public Component {
   public:
    AskInUpdate(bool& flag) : flag_(flag) {}
    void Update() override { scene().engine().scenes().LoadScene("game"); }
    // Runs after the Update that asked for the load, so the flag is true only if the old scene and
    // its objects are still in place late in that frame.
    void LateUpdate() override { flag_ = scene().name() == "menu" && scene().Find("plain"); }

   private:
    bool& flag_;
  };
  plain->AddComponent<AskInUpdate>(stillMenuInLateFrame);
  const size_t mark = log.size();
  engine.RunFrame(kFrame);  // AskInUpdate starts and asks for the load in its Update
  EXPECT_TRUE(stillMenuInLateFrame);
  EXPECT_EQ(engine.scene().name(), "game");
  EXPECT_EQ(engine.scenes().loads(), loads + 1);
  EXPECT_TRUE(keeper);
  EXPECT_TRUE(keeperChild);
  EXPECT_FALSE(plain);
  EXPECT_FALSE(plainChild);
  // The survivors' Updates ran in this frame; then the others went, and the new scene woke up
  // as a whole, with no Start yet.
  EXPECT_EQ(LogSince(mark), (std::vector<std::string>{"keeper.Update", "keeperChild.Update", "plain.Update",
                                                      "plainChild.Update", "keeper.LateUpdate",
                                                      "keeperChild.LateUpdate", "plain.LateUpdate",
                                                      "plainChild.LateUpdate", "plain.OnDestroy",
                                                      "plainChild.OnDestroy", "a.Awake", "b.Awake"}));
  const size_t next = log.size();
  engine.RunFrame(kFrame);
  // The survivors get no second Awake or Start, and they are updated ahead of the new scene's
  // objects.
  EXPECT_EQ(LogSince(next), (std::vector<std::string>{"a.Start", "b.Start", "keeper.Update", "keeperChild.Update",
                                                      "a.Update", "b.Update", "keeper.LateUpdate",
                                                      "keeperChild.LateUpdate", "a.LateUpdate", "b.LateUpdate"}));
  // Ten more frames last about 0.17 s, enough for both waits to have run out, so a missing "plain"
  // entry means its sequence was dropped and not merely late.
  for (int i = 0; i < 10; ++i) engine.RunFrame(kFrame);
  EXPECT_EQ(seqLog, std::vector<std::string>{"keeper"}) << "sequences go with their owners, and only with them";
}

TEST_F(SceneSwitchTest, AnUnknownSceneIsRefusedWithAnErrorAndTheLastValidRequestWins) {
  ASSERT_TRUE(engine.LoadSceneNow("menu"));
  std::vector<std::string> errors;
  auto previous = Console::SetSink([&](LogChannel channel, std::string_view line) {
    if (channel == LogChannel::Error) errors.emplace_back(line);
  });
  EXPECT_FALSE(engine.scenes().LoadScene("nowhere"));
  EXPECT_FALSE(engine.LoadSceneNow("nowhere"));
  // A frame is run because a load takes effect only at its end; a refused name that had been
  // queued would show up here.
  engine.RunFrame(kFrame);
  EXPECT_EQ(engine.scene().name(), "menu");
  EXPECT_NE(engine.scene().Find("plain"), nullptr);

  EXPECT_TRUE(engine.scenes().LoadScene("menu"));
  EXPECT_TRUE(engine.scenes().LoadScene("game"));
  // The refusal must leave the pending request for "game" in place, just as "game" itself replaced
  // "menu".
  EXPECT_FALSE(engine.scenes().LoadScene("nowhere"));
  engine.RunFrame(kFrame);
  // The sink refers to the local errors vector, so it is taken out before that vector goes.
  Console::SetSink(std::move(previous));
  EXPECT_EQ(engine.scene().name(), "game");
  // One error for each of the three refusals; the accepted requests add none.
  EXPECT_EQ(errors.size(), 3u);
  for (const auto& e : errors) EXPECT_NE(e.find("nowhere"), std::string::npos) << e;
}

}  // namespace
}  // namespace engine
