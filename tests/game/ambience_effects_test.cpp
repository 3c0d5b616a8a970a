/*
 * These tests check small scene effects by running an engine in frames of fixed length and reading
 * what the components left behind. The praise tests share a fixture that wires text, animator and
 * three bands, then advances one frame, so every time noted in them counts from 0.25 s. The other
 * tests build their own engine, since each depends on when its component started. Frame steps of
 * 0.25 s are exact in binary, which lets end times be compared without rounding slack.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/audio_source.h"
#include "engine/core/math.h"
#include "engine/scene/engine.h"
#include "engine/ui/text.h"
#include "game/ambience/encouraging_text.h"
#include "game/ambience/lifetime.h"
#include "game/ambience/move_up.h"
#include "game/ambience/random_pitch.h"
#include "game/ambience/text_state.h"

namespace {

using engine::Color;
using game::EncouragingText;
using game::TextState;

const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kGold{1, 0.8f, 0, 1};

class EncouragingTextTest : public ::testing::Test {
 protected:
  EncouragingTextTest() {
    engine::GameObject* obj = eng.scene().CreateObject("Praise");
    anim = obj->AddComponent<engine::Animator>();
    label = obj->AddComponent<engine::Text>();
    praise = obj->AddComponent<EncouragingText>();
    praise->anim = anim;
    praise->label = label;
    praise->duration = 1.0f;
    // The bands stand in ascending order of their min, and the boundary cases below rely on these
    // three values.
    praise->states = {
        TextState{{"Good"}, kGreen, 0.2f},
        TextState{{"Great"}, kBlue, 0.5f},
        TextState{{"Perfect"}, kGold, 0.8f},
    };
    eng.RunFrame(0.25);
  }

  bool shown() const { return anim->GetBool("Show"); }

  engine::Engine eng;
  engine::Animator* anim = nullptr;
  engine::Text* label = nullptr;
  EncouragingText* praise = nullptr;
};

// A band applies from just above its min up to and including the next band's min, so 0.5 still
// gives "Good" and 0.51 gives "Great".
TEST_F(EncouragingTextTest, BarValuePicksTheBandWhoseRangeHoldsIt) {
  struct Case {
    float fill;
    const char* text;  // nullptr: nothing shown
    Color color;
  };
  const Case cases[] = {
      {0.1f, nullptr, {}},       {0.2f, nullptr, {}},  // at the lowest min: no band
      {0.21f, "Good", kGreen},   {0.5f, "Good", kGreen},  // a band's own min belongs below
      {0.51f, "Great", kBlue},   {0.8f, "Great", kBlue},
      {0.81f, "Perfect", kGold}, {1.0f, "Perfect", kGold},  // above every min: the last band
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    // These sentinels are reset for each case, so a call that shows nothing is told apart from
    // text and Show left over from the case before.
    label->text = "-";
    label->color = Color{1, 1, 1, 1};
    anim->SetBool("Show", false);
    praise->ShowText(c.fill);
    if (c.text) {
      EXPECT_EQ(label->text, c.text);
      EXPECT_EQ(label->color, c.color);
      EXPECT_TRUE(shown());
    } else {
      EXPECT_EQ(label->text, "-");
      EXPECT_FALSE(shown());
    }
  }
}

// Each call schedules its own lowering of Show and a later call does not cancel it, so the second
// text loses Show at 1.25 s although its own second runs to 1.75 s.
TEST_F(EncouragingTextTest, AnEarlierTextStillLowersShowAtItsOwnEnd) {
  praise->ShowText(0.9f);  // t = 0.25, up until 1.25
  EXPECT_TRUE(shown());
  eng.RunFrame(0.25);
  eng.RunFrame(0.25);
  praise->ShowText(0.3f);  // t = 0.75, up until 1.75
  EXPECT_EQ(label->text, "Good");
  EXPECT_EQ(label->color, kGreen);

  eng.RunFrame(0.25);  // 1.0
  EXPECT_TRUE(shown());
  eng.RunFrame(0.25);  // 1.25: the first text's time is up
  EXPECT_FALSE(shown());
  EXPECT_EQ(label->text, "Good");
  eng.RunFrame(0.25);
  eng.RunFrame(0.25);  // 1.75: the second ends too
  EXPECT_FALSE(shown());
  // The lowering at 1.75 s finds Show already false, so the recorded time of change stays at 1.25.
  EXPECT_EQ(anim->BoolChangedAt("Show"), 1.25);
}

TEST_F(EncouragingTextTest, WordingIsDrawnFromEveryEntryOfTheBand) {
  praise->states = {TextState{{"Nice", "Sweet", "Wow"}, kGreen, 0.0f}};
  std::set<std::string> seen;
  // With three wordings, the chance that 60 even draws miss one of them is about 3 * (2/3)^60, far
  // below one in a billion.
  for (int i = 0; i < 60; ++i) {
    praise->ShowText(0.5f);
    seen.insert(label->text);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Nice", "Sweet", "Wow"}));
}

TEST_F(EncouragingTextTest, BandWithoutWordingsOnlyRecolours) {
  praise->states = {TextState{{}, kBlue, 0.0f}};
  label->text = "Good";
  praise->ShowText(0.5f);
  EXPECT_EQ(label->text, "Good");
  EXPECT_EQ(label->color, kBlue);
  EXPECT_TRUE(shown());
}

TEST(RandomPitchTest, PitchIsDrawnWithinTheRangeOnceStarted) {
  engine::EngineOptions options;
  options.seed = 7;
  engine::Engine eng(options);
  engine::GameObject* obj = eng.scene().CreateObject("Hit sound");
  auto* audio = obj->AddComponent<engine::AudioSource>();
  auto* pitch = obj->AddComponent<game::RandomPitch>();
  pitch->min = 0.8f;
  pitch->max = 1.2f;

  pitch->Set();  // the source is found when the component starts
  EXPECT_EQ(audio->pitch, 1.0f);

  eng.RunFrame(1.0 / 60);
  ASSERT_EQ(pitch->source(), audio);
  // Both start outside the range, so the first draw replaces them. The limits checked afterwards
  // are the outer 5% at each end: 0.02 of a span of 0.4.
  float lowest = 2.0f, highest = 0.0f;
  for (int i = 0; i < 500; ++i) {
    pitch->Set();
    ASSERT_GE(audio->pitch, 0.8f);
    ASSERT_LE(audio->pitch, 1.2f);
    lowest = std::min(lowest, audio->pitch);
    highest = std::max(highest, audio->pitch);
  }
  EXPECT_LT(lowest, 0.82f);
  EXPECT_GT(highest, 1.18f);
}

TEST(LifetimeTest, RemovesItsObjectThatLongAfterItStarts) {
  // The run with three earlier frames shows that the lifetime counts from the component's start
  // and not from the engine's time zero.
  for (int createdAfterFrames : {0, 3}) {
    SCOPED_TRACE(createdAfterFrames);
    engine::Engine eng;
    for (int i = 0; i < createdAfterFrames; ++i) eng.RunFrame(0.25);
    engine::GameObject* obj = eng.scene().CreateObject("Confetti");
    obj->AddComponent<game::Lifetime>()->lifetime = 1.0f;
    engine::GameObject* child = eng.scene().CreateObject("Piece", &obj->transform());
    const engine::Ref<engine::GameObject> ref(obj), childRef(child);

    for (int i = 0; i < 4; ++i) eng.RunFrame(0.25);  // started in the first, 0.75 s ago
    EXPECT_TRUE(ref);
    eng.RunFrame(0.25);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
  }
}

// Four frames make 1 s at speed 2, so x goes from 1 to -1 while y and z stay put.
TEST(MoveUpTest, DriftsAlongItsOwnUpAxis) {
  engine::Engine eng;
  engine::GameObject* obj = eng.scene().CreateObject("Score popup");
  obj->transform().SetPosition({1.0f, 2.0f, 3.0f});
  obj->transform().SetEulerAngles({0.0f, 0.0f, 90.0f});  // up now points along -x
  obj->AddComponent<game::MoveUp>()->speed = 2.0f;

  for (int i = 0; i < 4; ++i) eng.RunFrame(0.25);
  const engine::Vec3 p = obj->transform().position();
  EXPECT_NEAR(p.x, -1.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  EXPECT_NEAR(p.z, 3.0f, 1e-5f);
}

}  // namespace
