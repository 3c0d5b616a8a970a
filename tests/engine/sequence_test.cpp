/*
 * Runs coroutine sequences on an Engine and checks in which frame they resume and when they are
 * dropped. The sequences append the current frame number to a vector the test owns, so its size
 * tells how many steps ran and its entries tell when. The counter is 0 before the first RunFrame,
 * so frame N is the Nth call. The tests start a sequence on an owner object, drive frames of a
 * chosen length, then compare the recorded frames and the scheduler's size.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/engine.h"
#include "tests/engine/on_update.h"

namespace engine {
namespace {

using enginetest::OnUpdate;

// The frame numbers at which each step of a two-step sequence ran.
Sequence TwoSteps(const GameTime& time, std::vector<uint64_t>& frames, double wait) {
  // The coroutine keeps time and frames as references across the wait, so both must stay alive
  // until it resumes or is destroyed; wait is a copy of its own.
  frames.push_back(time.frameCount());
  co_await Wait(wait);
  frames.push_back(time.frameCount());
}

// Sets its flag when destroyed: a local of a sequence whose frame must go with its owner.
struct Sentinel {
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

// The sentinel comes into being in the first step, so its flag reports that the coroutine frame is
// gone. Normal completion would set that flag too; only ranAfterWait tells a finished sequence
// from one destroyed while suspended.
Sequence GuardedStep(bool& localDestroyed, bool& ranAfterWait, double wait) {
  Sentinel local{&localDestroyed};
  co_await Wait(wait);
  ranAfterWait = true;
}

TEST(SequenceTest, RunsNothingUntilStartedThenItsFirstStepInsideTheStart) {
  Engine engine;
  GameObject* owner = engine.scene().CreateObject("owner");
  std::vector<uint64_t> frames;
  Sequence seq = TwoSteps(engine.time(), frames, 1.0);
  EXPECT_TRUE(frames.empty()) << "a sequence returned to the caller has not run yet";
  engine.sequences().Start(owner, std::move(seq));
  EXPECT_EQ(frames, std::vector<uint64_t>{0});
  EXPECT_EQ(engine.sequences().size(), 1u);
}

TEST(SequenceTest, ResumesInTheFirstFrameAfterItsWaitHasElapsedInGameTime) {
  struct Case {
    const char* name;
    double frameSeconds;
    float timeScale;
    double wait;
    uint64_t expectedFrame;
  };
  // The expected frame is the first N at which N * frameSeconds * timeScale reaches the wait: with
  // 0.03 s frames, three give 0.09 and four give 0.12, hence 4. The one-second frames count as 1/3
  // s, so two are needed to pass 0.5.
  const std::vector<Case> cases = {
      {"quarter second at 60 fps", 1.0 / 60.0, 1.0f, 0.25, 15},
      {"a tenth at 60 fps", 1.0 / 60.0, 1.0f, 0.1, 6},
      {"frames that do not divide the wait", 0.03, 1.0f, 0.1, 4},
      {"Wait(0) resumes on the next frame", 1.0 / 60.0, 1.0f, 0.0, 1},
      {"a negative wait is Wait(0)", 1.0 / 60.0, 1.0f, -1.0, 1},
      {"half speed doubles the frames", 1.0 / 60.0, 0.5f, 0.25, 30},
      {"a long frame counts 1/3 s at most", 1.0, 1.0f, 0.5, 2},
      {"slow motion", 1.0 / 60.0, 1.3f, 1.3, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    engine.time().SetTimeScale(c.timeScale);
    GameObject* owner = engine.scene().CreateObject("owner");
    std::vector<uint64_t> frames;
    engine.sequences().Start(owner, TwoSteps(engine.time(), frames, c.wait));
    // The loop ends on the frame that resumes the sequence. The bound of 200 turns a sequence that
    // never resumes into a failed assertion instead of an endless loop.
    for (int i = 0; i < 200 && frames.size() < 2; ++i) engine.RunFrame(c.frameSeconds);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], c.expectedFrame);
    EXPECT_EQ(engine.sequences().size(), 0u) << "a finished sequence is dropped";
  }
}

TEST(SequenceTest, AWaitStartedInsideAFrameCountsFromThatFrame) {
  Engine engine;
  std::vector<uint64_t> frames;
  std::vector<std::string> order;
  GameObject* obj = engine.scene().CreateObject("starter");
  obj->AddComponent<OnUpdate>([&] {
    order.push_back("Update@" + std::to_string(engine.time().frameCount()));
    if (engine.time().frameCount() == 3) {
      // The component is looked up when the callback runs, because AddComponent has not yet
      // returned it when the lambda is built.
      obj->GetComponent<OnUpdate>()->StartSequence(TwoSteps(engine.time(), frames, 0.0));
    }
  });
  for (int i = 0; i < 5; ++i) engine.RunFrame(1.0 / 60.0);
  // Started (and first step run) in frame 3's Update; Wait(0) resumes in frame 4, not again in 3.
  EXPECT_EQ(frames, (std::vector<uint64_t>{3, 4}));
}

TEST(SequenceTest, NoWaitElapsesAtTimeScaleZero) {
  Engine engine;
  GameObject* owner = engine.scene().CreateObject("owner");
  std::vector<uint64_t> frames;
  engine.sequences().Start(owner, TwoSteps(engine.time(), frames, 0.1));
  engine.time().SetTimeScale(0.0f);
  const uint64_t stepsBefore = engine.physics().steps();
  for (int i = 0; i < 120; ++i) engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(frames.size(), 1u) << "paused for two seconds of real time";
  EXPECT_EQ(engine.physics().steps(), stepsBefore) << "physics does not step while paused";
  engine.time().SetTimeScale(1.0f);
  for (int i = 0; i < 6; ++i) engine.RunFrame(1.0 / 60.0);
  ASSERT_EQ(frames.size(), 2u);
  // The frame counter keeps counting while paused: 120 paused frames plus the 6 that make up 0.1 s
  // give 126.
  EXPECT_EQ(frames[1], 126u);
}

TEST(SequenceTest, DestroyingTheOwnerDestroysTheFrameAndNothingLaterRuns) {
  struct Case {
    const char* name;
    bool destroyParent;   // destroy the owner's parent instead of the owner
    int destroyInFrame;   // from an Update of this frame; the wait elapses in frame 30
    float delay = 0.0f;   // of the removal, in game seconds
  };
  const std::vector<Case> cases = {
      {"owner destroyed while waiting", false, 10},
      {"parent of the owner destroyed", true, 10},
      {"owner destroyed in the frame its wait elapses", false, 30},
      {"parent destroyed in the frame the wait elapses", true, 30},
      {"owner removed after a delay, before the wait elapses", false, 10, 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    GameObject* parent = engine.scene().CreateObject("parent");
    GameObject* owner = engine.scene().CreateObject("owner", &parent->transform());
    // A separate object calls Destroy, so the call does not depend on an Update of the objects
    // being removed.
    GameObject* killer = engine.scene().CreateObject("killer");
    killer->AddComponent<OnUpdate>([&] {
      if (engine.time().frameCount() == static_cast<uint64_t>(c.destroyInFrame))
        engine.scene().Destroy(c.destroyParent ? parent : owner, c.delay);
    });
    bool localDestroyed = false;
    bool ranAfterWait = false;
    engine.sequences().Start(owner, GuardedStep(localDestroyed, ranAfterWait, 0.5));
    // The delay is turned into frames and rounded to the nearest: 0.25 s gives 15, so a removal
    // asked for in frame 10 happens in frame 25, before the wait ends in frame 30.
    const int removedInFrame = c.destroyInFrame + static_cast<int>(c.delay * 60.0f + 0.5f);
    for (int i = 1; i <= removedInFrame; ++i) engine.RunFrame(1.0 / 60.0);
    EXPECT_TRUE(localDestroyed) << "the frame goes with its owner, at the end of that frame";
    EXPECT_FALSE(ranAfterWait);
    EXPECT_EQ(engine.sequences().size(), 0u);
    for (int i = 0; i < 60; ++i) engine.RunFrame(1.0 / 60.0);
    EXPECT_FALSE(ranAfterWait);
  }
}

TEST(SequenceTest, SequencesStartedByAResumedOneWaitForALaterFrame) {
  Engine engine;
  GameObject* owner = engine.scene().CreateObject("owner");
  std::vector<uint64_t> inner;
  // The lambda needs a name that outlives the coroutine: its captures live in the closure object,
  // not in the coroutine frame, so a temporary closure would leave them dangling after the first
  // suspension.
  auto outer = [&]() -> Sequence {
    co_await NextFrame();
    // Starting a sequence while the scheduler runs must neither resume it twice nor lose it.
    for (int i = 0; i < 64; ++i) engine.sequences().Start(owner, TwoSteps(engine.time(), inner, 0.0));
  };
  engine.sequences().Start(owner, outer());
  engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(inner.size(), 64u) << "first steps run inside their starts, in frame 1";
  engine.RunFrame(1.0 / 60.0);
  ASSERT_EQ(inner.size(), 128u);
  // The first 64 entries are the first steps from frame 1; the rest must all come from frame 2.
  for (size_t i = 64; i < inner.size(); ++i) EXPECT_EQ(inner[i], 2u);
}

}  // namespace
}  // namespace engine
