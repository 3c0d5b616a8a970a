/*
 * Checks when destroyed objects leave the scene, what goes with them, and what a Ref reads
 * afterwards. Destroy only marks an object or starts its delay; the removal itself comes at the
 * end of a RunFrame, so the tests destroy, run a frame and then look. They observe it from two
 * sides: Ref handles taken while the object was alive must turn false, and HookLog components
 * write to a shared log in which OnDestroy calls can be counted.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object_pool.h"
#include "tests/engine/hook_log.h"
#include "tests/engine/on_update.h"

namespace engine {
namespace {

using enginetest::HookLog;
using enginetest::OnUpdate;

long Count(const std::vector<std::string>& log, const std::string& entry) {
  return std::count(log.begin(), log.end(), entry);
}

// The memory of a removed object and its components is the first the next ones of their sizes
// get: a reference kept to the removed ones must still read as absent, and the new ones start
// from their own state, not from what the old ones left there.
TEST(ObjectMemoryTest, ObjectsMadeInTheMemoryOfRemovedOnesAreNewAndOldReferencesStayAbsent) {
  std::vector<std::string> log;
  Engine engine;
  GameObject* old = engine.scene().CreateObject("old");
  auto* oldLog = old->AddComponent<HookLog>(log);
  // Inactive before its first frame, so Start never runs on it, and different from a new object in
  // both active state and tag, so leftovers would show in the checks on the new one.
  old->SetActive(false);
  old->SetTag("Ball");
  const Ref<GameObject> oldObject(old);
  const Ref<HookLog> oldComponent(oldLog);
  engine.scene().Destroy(old);
  engine.RunFrame(1.0 / 60.0);
  ASSERT_FALSE(oldObject);

  GameObject* made = engine.scene().CreateObject("new");
  auto* madeLog = made->AddComponent<HookLog>(log);
  // Addresses can be expected to match only while the pool is in use; the checks after it hold
  // with or without reuse.
  if (SceneObjectPool::pooled()) {
    EXPECT_EQ(static_cast<void*>(made), static_cast<void*>(old)) << "the freed block is taken again";
    EXPECT_EQ(static_cast<void*>(madeLog), static_cast<void*>(oldLog));
  }
  EXPECT_FALSE(oldObject);
  EXPECT_FALSE(oldComponent);
  EXPECT_EQ(Ref<GameObject>(made).get(), made);
  EXPECT_EQ(Ref<HookLog>(madeLog).get(), madeLog);
  EXPECT_TRUE(made->activeSelf());
  EXPECT_EQ(made->tag(), "Untagged");
  EXPECT_EQ(made->name(), "new");
  EXPECT_EQ(made->GetComponent<HookLog>(), madeLog);
  engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(Count(log, "new.Start"), 1);
  EXPECT_EQ(Count(log, "old.Start"), 0) << "the old one was inactive until it went";
}

class ObjectLifetimeTest : public testing::Test {
 protected:
  void Frame() { engine.RunFrame(1.0 / 60.0); }
  GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
    GameObject* o = engine.scene().CreateObject(name, parent ? &parent->transform() : nullptr);
    o->AddComponent<HookLog>(log);
    return o;
  }

  // Must stay declared before engine: members are destroyed in reverse order.
  std::vector<std::string> log;  // outlives the engine, whose shutdown still logs OnDestroy
  Engine engine;
};

TEST_F(ObjectLifetimeTest, ARemovedObjectReadsAsAbsentFromTheEndOfTheFrame) {
  GameObject* target = Make("target");
  Ref<GameObject> object(target);
  Ref<HookLog> component(target->GetComponent<HookLog>());
  bool presentLaterInTheFrame = false;
  // Made without Make, so it carries no HookLog and FindObjectOfType finds none once target is
  // gone.
  GameObject* driver = engine.scene().CreateObject("driver");
  driver->AddComponent<OnUpdate>([&] {
    // Frame 1 passes untouched, which shows the references present before the removal in frame 2.
    if (engine.time().frameCount() != 2) return;
    engine.scene().Destroy(target);
    engine.scene().Destroy(target);  // twice is harmless
    presentLaterInTheFrame = object && object->destroyed();
  });
  Frame();
  ASSERT_TRUE(object);
  Frame();
  EXPECT_TRUE(presentLaterInTheFrame) << "marked, but still there until the frame ends";
  EXPECT_FALSE(object);
  EXPECT_FALSE(component);
  EXPECT_EQ(object.get(), nullptr);
  EXPECT_EQ(Count(log, "target.OnDestroy"), 1);
  EXPECT_EQ(engine.scene().Find("target"), nullptr);
  EXPECT_EQ(engine.scene().FindObjectOfType<HookLog>(), nullptr);

  // The freed slots are handed out again; the old references must stay absent.
  for (int i = 0; i < 8; ++i) Make("newcomer" + std::to_string(i));
  EXPECT_FALSE(object);
  EXPECT_FALSE(component);
  Frame();
  EXPECT_EQ(Count(log, "target.OnDestroy"), 1) << "OnDestroy runs once";
}

TEST_F(ObjectLifetimeTest, ChildrenGoWithTheirParent) {
  GameObject* root = Make("root");
  GameObject* child = Make("child", root);
  GameObject* grandchild = Make("grandchild", child);
  GameObject* sibling = Make("sibling");
  std::vector<Ref<GameObject>> tree = {root, child, grandchild};
  Frame();
  engine.scene().Destroy(grandchild);  // already marked when its ancestor goes: still once
  engine.scene().Destroy(root);
  Frame();
  for (const auto& r : tree) EXPECT_FALSE(r);
  for (const char* n : {"root", "child", "grandchild"}) EXPECT_EQ(Count(log, std::string(n) + ".OnDestroy"), 1) << n;
  EXPECT_EQ(Count(log, "sibling.OnDestroy"), 0);
  EXPECT_EQ(engine.scene().Find("sibling"), sibling);
  EXPECT_EQ(engine.scene().objectCount(), 1u);
}

TEST_F(ObjectLifetimeTest, ADetachedChildStaysWhenItsFormerParentGoes) {
  GameObject* root = Make("root");
  GameObject* child = Make("child", root);
  // With the link cut before Destroy, child is no longer part of what goes with root.
  child->transform().SetParent(nullptr);
  engine.scene().Destroy(root);
  Frame();
  EXPECT_EQ(engine.scene().Find("child"), child);
  EXPECT_EQ(Count(log, "child.OnDestroy"), 0);
}

TEST_F(ObjectLifetimeTest, RemovalsMadeInOnDestroyHappenInTheSameFrame) {
  GameObject* first = Make("first");
  Ref<GameObject> second(Make("second"));
  class DestroysOther final : public Component {
   public:
    explicit DestroysOther(Ref<GameObject> other) : other_(other) {}
    void OnDestroy() override {
      // Runs while first is being removed, so second is marked when the removal at the frame's end
      // is already under way; it must still go in that frame, not one later. The check keeps get()
      // from handing on null if second went first.
      if (other_) scene().Destroy(other_.get());
    }

   private:
    Ref<GameObject> other_;
  };
  first->AddComponent<DestroysOther>(second);
  engine.scene().Destroy(first);
  Frame();
  EXPECT_FALSE(second);
  EXPECT_EQ(engine.scene().objectCount(), 0u);
}

TEST_F(ObjectLifetimeTest, ADelayedRemovalHappensAtTheEndOfTheFrameInWhichTheDelayHasPassed) {
  struct Case {
    const char* name;
    double frameSeconds;
    float timeScale;
    float delay;
    // The delay counts scaled time: at half speed 30 frames of 1/60 s add up to 0.25 s. With
    // frames of 0.03 s, three give 0.09 s, still short of 0.1, and the fourth gives 0.12.
    int expectedFrame;  // 0: never within 200 frames
  };
  const std::vector<Case> cases = {
      {"half a second at 60 fps", 1.0 / 60.0, 1.0f, 0.5f, 30},
      {"one second at 60 fps", 1.0 / 60.0, 1.0f, 1.0f, 60},
      {"frames that do not divide the delay", 0.03, 1.0f, 0.1f, 4},
      {"half speed", 1.0 / 60.0, 0.5f, 0.25f, 30},
      {"paused: never", 1.0 / 60.0, 0.0f, 0.1f, 0},
      {"no delay: this frame", 1.0 / 60.0, 1.0f, 0.0f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.time().SetTimeScale(c.timeScale);
    GameObject* parent = e.scene().CreateObject("parent");
    // The child is watched instead of the parent, so the case also shows that a delayed removal
    // takes the children along.
    Ref<GameObject> child(e.scene().CreateObject("child", &parent->transform()));
    e.scene().Destroy(parent, c.delay);
    // Stays 0 if the child is still there after 200 frames, which is what the paused case expects.
    int removedAt = 0;
    for (int frame = 1; frame <= 200 && !removedAt; ++frame) {
      e.RunFrame(c.frameSeconds);
      if (!child) removedAt = frame;
    }
    EXPECT_EQ(removedAt, c.expectedFrame);
  }
}

}  // namespace
}  // namespace engine
