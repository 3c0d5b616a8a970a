// Whole-scene tests of a match: the real "Game scene" builder, stepped at fixed frames.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/physics/collision.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/engine.h"
#include "game/actors/opponent.h"
#include "game/actors/player.h"
#include "game/match/ball.h"
#include "game/match/game_manager.h"
#include "game/progress/saved_progress.h"
#include "game/scenes/game_scenes.h"
#include "game/shared/match_info.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"
#include "services/ads/ads_manager.h"

namespace {

using game::Ball;
using game::GameManager;

constexpr double kFrame = 1.0 / 60.0;

class MatchScene : public ::testing::Test {
 protected:
  void SetUp() override { Load(); }

  void Load() {
    game::GameScenes::Register(*eng);
    ASSERT_TRUE(eng->LoadSceneNow(game::SceneNames::Game));
    eng->RunFrame(kFrame);  // scene start
    gm = eng->scene().FindObjectOfType<GameManager>();
    ASSERT_NE(gm, nullptr);
  }
  Ball* NewBall() {
    gm->Serve();
    return gm->ballScript();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng->RunFrame(kFrame);
  }
  // Runs frames until pred holds (or a time-out of game seconds); returns the game time then.
  template <class P>
  double Until(P pred, double seconds = 20.0) {
    const double end = eng->time().time() + seconds;
    while (!pred() && eng->time().time() < end) eng->RunFrame(kFrame);
    return eng->time().time();
  }
  void Ground(Ball* b) {
    engine::GameObject* ground = eng->scene().Find("Ground");
    engine::Collision c;
    c.gameObject = ground;
    b->OnCollisionEnter(c);
  }

  // A fresh engine for each case of a table.
  void Fresh() {
    eng.reset();
    eng = std::make_unique<engine::Engine>();
  }

  std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
  GameManager* gm = nullptr;
};

TEST_F(MatchScene, PointDecisionsGoToTheRightSide) {
  struct Case {
    bool net, playerHit, playerWins;
  } cases[] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    Fresh();
    Load();
    Ball* b = NewBall();
    b->playerHit = c.playerHit;
    gm->CourtTriggered(c.net);
    EXPECT_EQ(gm->playerPoints(), c.playerWins ? 1 : 0) << "net " << c.net << " playerHit " << c.playerHit;
    EXPECT_EQ(gm->opponentPoints(), c.playerWins ? 0 : 1);
  }
}

TEST_F(MatchScene, MatchPointBannerAtTwoForEitherSide) {
  struct Case {
    int player, opponent;
    bool banner;
  } cases[] = {{2, 0, true}, {2, 1, true}, {0, 2, true}, {1, 2, true}, {2, 2, true}, {1, 1, false}, {1, 0, false}};
  for (const Case& c : cases) {
    Fresh();
    Load();
    Ball* b = NewBall();
    // Points reported while the first sequence runs count without starting another.
    for (int i = 0; i < c.player; ++i) gm->FireBall();
    for (int i = 0; i < c.opponent; ++i) {
      b->playerHit = true;
      gm->CourtTriggered(true);
    }
    Frames(260);
    EXPECT_EQ(gm->matchPoint->TriggerCount("Show"), c.banner ? 1 : 0) << c.player << "-" << c.opponent;
    EXPECT_EQ(gm->playerPointsLabel->text, std::to_string(c.player));
    EXPECT_EQ(gm->opponentPointsLabel->text, std::to_string(c.opponent));
  }
}

TEST_F(MatchScene, PointSequenceTimingsAndServeOrder) {
  // Each wait ends on the first frame after it has elapsed: up to one frame late per wait.
  const double frame = kFrame * GameManager::kTimeScale;
  // A lost point: 2.6667 s to the hand-out, which goes to the opponent first.
  NewBall()->playerHit = true;
  gm->CourtTriggered(true);
  const double t0 = eng->time().time();
  Until([&] { return gm->countDown->TriggerCount("Countdown") > 0; });
  EXPECT_NEAR(gm->countDown->LastTriggerTime("Countdown") - t0, 2.6667, 5 * frame);
  EXPECT_TRUE(gm->resetting());
  Until([&] { return !gm->resetting(); });
  EXPECT_NEAR(eng->time().time() - t0, 3.6667, 6 * frame);

  // The next point, won, with three confetti bursts: the serve goes back to the player.
  Until([&] { return gm->ballScript() && gm->ballScript()->playerHit == false && !gm->ballScript()->inactive; });
  gm->player->showBar = false;
  gm->FireBall();
  const double t1 = eng->time().time();
  Until([&] { return gm->player->showBar; });
  EXPECT_NEAR(eng->time().time() - t1, 2.6667 + 3 * 0.15, 8 * frame);
}

TEST_F(MatchScene, ThreePointsEndTheMatchWithItsResult) {
  Ball* b = NewBall();
  for (int i = 0; i < 4; ++i) gm->FireBall();  // a score can pass 3
  b->playerHit = true;
  gm->CourtTriggered(true);
  Until([&] { return eng->scene().name() == game::SceneNames::Dance; });
  ASSERT_EQ(eng->scene().name(), game::SceneNames::Dance);
}

// Once decided, a match scores nothing more, hands out no serve and leaves exactly one result,
// however long it stays loaded (an advert on screen).
TEST_F(MatchScene, ADecidedMatchCountsNothingMoreAndLeavesOneResult) {
  NewBall();
  for (int i = 0; i < 3; ++i) gm->FireBall();
  Until([&] { return gm->decided(); });
  ASSERT_TRUE(gm->decided());
  gm->FireBall();
  gm->Out();
  gm->CharacterSelection();  // the result goes to the results scene, not to the shop
  EXPECT_EQ(gm->playerPoints(), 3);
  EXPECT_EQ(gm->opponentPoints(), 0);
  // Without an advert the results scene loads; the record it finds is the only one.
  Until([&] { return eng->scene().name() == game::SceneNames::Dance; });
  ASSERT_EQ(eng->scene().name(), game::SceneNames::Dance);
  Frames(1);
  EXPECT_TRUE(eng->scene().FindObjectsOfType<game::MatchInfo>(true).empty()) << "the record was consumed";
}

// The close of an interstitial this match did not show (the test panel's) leaves the match alone.
TEST_F(MatchScene, AnInterstitialClosedMidMatchLeavesTheMatchAlone) {
  NewBall();
  gm->FireBall();
  services::AdsManager::Inst().OnInterHandleOnAdClosed.Invoke();
  Frames(2);
  EXPECT_EQ(eng->scene().name(), game::SceneNames::Game);
  EXPECT_EQ(eng->scene().FindObjectOfType<GameManager>(), gm);
}

// Stale results left behind by matches that ended badly are removed with the one consumed.
TEST_F(MatchScene, TheResultsSceneConsumesOneRecordAndRemovesTheRest) {
  for (bool won : {false, true}) {
    engine::GameObject* holder = eng->scene().CreateObject("MatchInfo");
    holder->SetSurvivesSceneLoad(true);
    auto* info = holder->AddComponent<game::MatchInfo>();
    info->won = won;
    info->scoreText = won ? "3 - 1" : "0 - 3";
  }
  eng->scenes().LoadScene(game::SceneNames::Dance);
  Frames(2);
  ASSERT_EQ(eng->scene().name(), game::SceneNames::Dance);
  EXPECT_TRUE(eng->scene().FindObjectsOfType<game::MatchInfo>(true).empty());
  EXPECT_EQ(eng->prefs().GetInt(game::PrefsKeys::Match), 1) << "one win counted, the newest record";
}

// A stored tournament count at the integer limit (never reached in play) shows as the largest
// count the game uses, never as an overflowed number.
TEST_F(MatchScene, ATournamentCountAtTheIntegerLimitShowsWithinRange) {
  Fresh();
  eng->prefs().SetInt(game::PrefsKeys::Tournament, 2147483647);
  Load();
  auto* player = eng->scene().FindObjectOfType<game::Player>();
  ASSERT_TRUE(player && player->matchLabel);
  EXPECT_EQ(player->matchLabel->GetComponent<engine::Text>()->text,
            "Tournament #" + std::to_string(game::SavedProgress::kMaxCount + 1));
}

TEST_F(MatchScene, TheBonusRoundNamesTheStoredTournament) {
  Fresh();
  eng->prefs().SetInt(game::PrefsKeys::Tournament, 4);
  game::GameScenes::Register(*eng);
  ASSERT_TRUE(eng->LoadSceneNow(game::SceneNames::Bonus));
  Frames(1);
  auto* player = eng->scene().FindObjectOfType<game::Player>();
  ASSERT_TRUE(player && player->matchLabel);
  EXPECT_EQ(player->matchLabel->GetComponent<engine::Text>()->text, "Tournament #5");
}

TEST_F(MatchScene, BallOutBeyondTheLineOnlyWhenPlayerHitLast) {
  struct Case {
    float z;
    bool playerHit;
    bool out;
  } cases[] = {{3.75f, true, false}, {3.76f, true, true}, {8.0f, false, false}, {-5.0f, true, false}};
  for (const Case& c : cases) {
    Fresh();
    Load();
    Ball* b = NewBall();
    b->playerHit = c.playerHit;
    b->transform().SetPosition({0.0f, 0.12f, c.z});
    Ground(b);
    EXPECT_EQ(gm->opponentPoints(), c.out ? 1 : 0) << "z " << c.z;
    EXPECT_EQ(b->gameObject().destroyed(), c.out);
  }
}

TEST_F(MatchScene, BallOnFireScoresEvenAfterThePointWasDecided) {
  Ball* b = NewBall();
  b->playerHit = true;
  gm->CourtTriggered(false);  // court zone: the player's point
  ASSERT_TRUE(b->inactive);
  b->Flames(true);
  b->Flames(false);  // a kill ball as well: two cracks, two points
  Ground(b);
  EXPECT_EQ(gm->playerPoints(), 3);
  EXPECT_TRUE(b->gameObject().destroyed());
}

TEST_F(MatchScene, TheBallIsMadeOnceAndReused) {
  Ball* first = NewBall();
  Frames(2);
  EXPECT_EQ(NewBall(), first);
  EXPECT_FALSE(first->inactive);
}

TEST_F(MatchScene, PauseFreezesAfterAThirdOfASecondAndNeverSticks) {
  gm->Pause();
  Frames(5);
  EXPECT_FLOAT_EQ(eng->time().timeScale(), GameManager::kTimeScale);
  Until([&] { return eng->time().timeScale() == 0.0f; }, 1.0);
  EXPECT_FLOAT_EQ(eng->time().timeScale(), 0.0f);
  gm->Pause();
  EXPECT_FLOAT_EQ(eng->time().timeScale(), GameManager::kTimeScale);

  // Unpaused before the freeze took effect: the pending freeze is dropped.
  gm->Pause();
  Frames(3);
  gm->Pause();
  Frames(60);
  EXPECT_FLOAT_EQ(eng->time().timeScale(), GameManager::kTimeScale);
}

TEST_F(MatchScene, SoundToggleWithAStoredFive) {
  eng->prefs().SetInt(game::PrefsKeys::Audio, 5);
  gm->SetAudio(false);
  EXPECT_EQ(eng->audio().volume(), 0.0f);
  EXPECT_FALSE(gm->audioLine->activeSelf());
  gm->SetAudio(true);
  EXPECT_EQ(eng->prefs().GetInt(game::PrefsKeys::Audio), 0);
  EXPECT_EQ(eng->audio().volume(), 1.0f);
}

TEST_F(MatchScene, OpponentReachIsExactlyOneAndAHalf) {
  for (float dx : {1.5f, 1.51f}) {
    Fresh();
    Load();
    Ball* b = NewBall();
    b->playerHit = true;
    auto* opp = gm->opponent.get();
    b->transform().SetPosition(opp->transform().position() + engine::Vec3(dx, 1.0f, 0.0f));
    opp->OnTriggerEnter(*b->gameObject().GetComponent<engine::SphereCollider>());
    EXPECT_EQ(!b->playerHit, dx <= 1.5f) << "dx " << dx;
    // A second contact inside the 1 s block is ignored.
    b->playerHit = true;
    opp->OnTriggerEnter(*b->gameObject().GetComponent<engine::SphereCollider>());
    EXPECT_TRUE(b->playerHit || dx > 1.5f);
  }
}

TEST_F(MatchScene, BonusRoundPaysOutAfterItsLength) {
  ASSERT_TRUE(eng->LoadSceneNow(game::SceneNames::Bonus));
  eng->RunFrame(kFrame);
  gm = eng->scene().FindObjectOfType<GameManager>();
  ASSERT_TRUE(gm && gm->bonus);
  gm->AddBonus();
  gm->AddBonus();
  EXPECT_FALSE(gm->resetting());
  gm->AddBonus();  // "Bonus max" 0: the third diamond ends the round
  EXPECT_TRUE(gm->resetting());
  EXPECT_EQ(eng->prefs().GetInt(game::PrefsKeys::Diamonds), 3);
  EXPECT_EQ(eng->prefs().GetInt(game::PrefsKeys::BonusMax), 1);
  EXPECT_EQ(gm->bonuspopupLabel->text, "+3");
  Until([&] { return eng->scene().name() == game::SceneNames::Game; }, 5.0);
  EXPECT_EQ(eng->scene().name(), game::SceneNames::Game);
}

}  // namespace
