// The player's bar, press areas and aim, through the real match scene.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/scene/engine.h"
#include "game/actors/opponent.h"
#include "game/actors/player.h"
#include "game/match/ball.h"
#include "game/match/game_manager.h"
#include "game/scenes/game_scenes.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"

namespace {

using game::Player;

constexpr double kFrame = 1.0 / 60.0;

// Plays the match scene through queued pointer presses. The two raw pointers refer to objects of
// the loaded scene and are valid only until the engine is replaced.
class PlayerShots : public ::testing::Test {
 protected:
  // Loads the match scene; with a still bar the fill stays where a test puts it.
  void Load(bool stillBar) {
    game::GameScenes::Register(*eng);
    ASSERT_TRUE(eng->LoadSceneNow(game::SceneNames::Game));
    gm = eng->scene().FindObjectOfType<game::GameManager>();
    player = gm->player.get();
    // Set before the first frame, so the bar has no speed from the start.
    if (stillBar) player->powerbarSpeedMin = player->powerbarSpeedMax = 0.0f;
    eng->RunFrame(kFrame);
    eng->RunFrame(kFrame);  // the serve bar activates
  }
  // The release is queued after the frame and is only seen by the next one, so checks made right
  // after this call see the pointer still down.
  void PressAt(float x, float y) {
    eng->input().QueuePointerDown({x, y});
    eng->RunFrame(kFrame);
    eng->input().QueuePointerUp({x, y});
  }
  float W() { return static_cast<float>(eng->screen().width()); }
  float H() { return static_cast<float>(eng->screen().height()); }
  // Waits in game time, so slow motion takes more frames. It must not be called at time scale 0,
  // where the end is never reached.
  void Seconds(double s) {
    const double end = eng->time().time() + s;
    while (eng->time().time() < end) eng->RunFrame(kFrame);
  }

  // A fresh engine for each case of a table.
  void Fresh() {
    // The old engine is destroyed before the new one is built, so the two never exist together.
    // Until Load runs again, gm and player point into the old one.
    eng.reset();
    eng = std::make_unique<engine::Engine>();
  }

  std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
  game::GameManager* gm = nullptr;
  Player* player = nullptr;
};

TEST_F(PlayerShots, ServeBarThresholds) {
  struct Case {
    float fill;
    const char* swing;
    int diamonds;
  } cases[] = {{0.5f, "Serve", 0}, {0.8f, "Serve", 0}, {0.81f, "Power serve", 0}, {0.95f, "Power serve", 0},
               {0.96f, "Power serve", 1}};
  for (const Case& c : cases) {
    Fresh();
    Load(true);
    player->indicatorFill->SetFillAmount(c.fill);
    PressAt(W() * 0.75f, H() * 0.2f);
    EXPECT_EQ(player->anim->TriggerCount(c.swing), 1) << "fill " << c.fill;
    // The ball is struck some time after the press, so the results are read only after the swing
    // has had time to get there.
    Seconds(0.4);
    EXPECT_EQ(eng->prefs().GetInt(game::PrefsKeys::Diamonds), c.diamonds) << "fill " << c.fill;
    ASSERT_NE(gm->ballScript(), nullptr);
    EXPECT_FALSE(gm->ballScript()->rb->isKinematic()) << "the strike releases the ball";
  }
}

TEST_F(PlayerShots, BarTurnsAtItsEndsAndNeverLeavesZeroToOne) {
  Load(false);
  float prev = player->indicatorFill->fillAmount();
  // The bar has to start upward; a first move down would be checked as a turn at the top.
  bool rising = true;
  int turns = 0;
  for (int i = 0; i < 600; ++i) {
    eng->RunFrame(kFrame);
    const float f = player->indicatorFill->fillAmount();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    // A turn shows one frame late, so prev holds the highest fill reached, and the lowest one in
    // the branch below.
    if (rising && f < prev) {
      EXPECT_GT(prev, 0.99f) << "turns down only above 0.99";
      rising = false;
      ++turns;
    } else if (!rising && f > prev) {
      EXPECT_LT(prev, 0.03f) << "turns up only below 0.03";
      rising = true;
      ++turns;
    }
    prev = f;
  }
  // Turns alternate, so two of them mean that both ends were checked.
  EXPECT_GE(turns, 2);
}

// With a height of 1920 the limit is 2 * 1920 / 3 = 1280, which still serves, while 1281 does not.
// The y of a press grows upward from the bottom edge.
TEST_F(PlayerShots, PressAreaIsTheLowerTwoThirds) {
  struct Case {
    float y;
    bool serves;
  } cases[] = {{0.0f, true}, {static_cast<float>((2 * 1920) / 3), true}, {static_cast<float>((2 * 1920) / 3) + 1.0f, false},
               {1900.0f, false}};
  for (const Case& c : cases) {
    Fresh();
    Load(true);
    PressAt(W() * 0.25f, c.y);
    EXPECT_EQ(!player->showBar, c.serves) << "y " << c.y;
    EXPECT_EQ(gm->ballScript() != nullptr, c.serves);
  }
}

// On a screen 1080 wide, 540 is the exact middle and aims at 0. A press on the right half aims at
// negative x, one on the left at positive x.
TEST_F(PlayerShots, AimFollowsThePressedHalf) {
  struct Case {
    float px;
    int sign;  // of the aimed x
  } cases[] = {{540.0f, 0}, {900.0f, -1}, {100.0f, +1}};
  for (const Case& c : cases) {
    Fresh();
    Load(true);
    PressAt(c.px, 300.0f);
    // The aim is read from the opponent, who is sent to where the serve is going.
    const float x = gm->opponent->target().x;
    if (c.sign == 0)
      EXPECT_EQ(x, 0.0f);
    else
      EXPECT_EQ(x > 0.0f ? 1 : -1, c.sign) << "px " << c.px;
    EXPECT_LE(std::abs(x), player->moveRange);
  }
}

TEST_F(PlayerShots, KillBarAboveHalfMakesAKillBall) {
  for (float fill : {0.5f, 0.51f}) {
    Fresh();
    Load(true);
    PressAt(W() * 0.75f, H() * 0.2f);  // serve
    Seconds(1.0);
    // A return arrives: the ball comes into the window with the kill bar offered.
    game::Ball* b = gm->ballScript();
    b->playerHit = false;
    // Kinematic, so that physics does not carry the ball away from the spot set next.
    b->rb->SetKinematic(true);
    b->transform().SetPosition(player->transform().position() + engine::Vec3(0.0f, 1.0f, -0.5f));
    player->SetKillBar(true);
    eng->RunFrame(kFrame);
    ASSERT_TRUE(player->windowOpen());
    EXPECT_FLOAT_EQ(eng->time().timeScale(), player->timeScaleTest) << "slow motion for a returned ball";
    player->indicatorFill->SetFillAmount(fill);
    PressAt(W() * 0.25f, H() * 0.2f);
    Seconds(0.4);
    // The limit is exclusive: 0.5 gives an ordinary shot and 0.51 a kill ball.
    EXPECT_EQ(b->hasKillEffect, fill > 0.5f) << "fill " << fill;
    EXPECT_FALSE(player->showBar_Kill);
  }
}

// The delays are checked as ranges. No frame runs between the calls, so the opponent stays at the
// same spot and only the order of the targets decides whether a call is a start, a continuation or
// a turn.
TEST_F(PlayerShots, OpponentReactionDelays) {
  Load(true);
  game::Opponent* o = gm->opponent.get();
  const engine::Vec3 here = o->transform().position();
  // Standing: 0.1 to 0.4 s.
  o->SetTarget(here + engine::Vec3(2.0f, 0.0f, 0.0f), false);
  EXPECT_GE(o->reactionTime(), 0.1f);
  EXPECT_LE(o->reactionTime(), 0.4f);
  // Running toward +x: further along needs no new reaction, a turn back needs 0.2 to 0.4 s.
  o->SetTarget(here + engine::Vec3(3.0f, 0.0f, 0.0f), false);
  EXPECT_EQ(o->reactionTime(), 0.0f);
  o->SetTarget(here + engine::Vec3(-2.0f, 0.0f, 0.0f), false);
  EXPECT_GE(o->reactionTime(), 0.2f);
  EXPECT_LE(o->reactionTime(), 0.4f);
  // The end of a point: at once.
  o->SetTarget({0.0f, here.y, here.z}, true);
  EXPECT_EQ(o->reactionTime(), 0.0f);
}

}  // namespace
