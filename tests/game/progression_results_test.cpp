// The results scene and the saved tournament progress: the real "Dance scene" builder, entered with
// a match result as the match scene leaves it, stepped at fixed frames.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "game/match/game_manager.h"
#include "game/progress/cup.h"
#include "game/progress/dance_scene.h"
#include "game/progress/tournament_progress.h"
#include "game/scenes/game_scenes.h"
#include "game/shared/match_info.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"

namespace {

using game::DanceScene;
using game::PrefsKeys;

constexpr double kFrame = 1.0 / 60.0;

// NoRecord enters the scene with no MatchInfo object at all, which differs from a record that says
// the match was lost.
enum class Result { Won, Lost, NoRecord };

// One game with an in-memory store, entering the results scene as a finished match does.
class Game {
 public:
  // The seed fixes the engine's random draws, so a bracket comes out the same on each run of the
  // test.
  explicit Game(uint64_t seed = 1) : eng_(std::make_unique<engine::Engine>(Options(seed))) {
    game::GameScenes::Register(*eng_);
  }

  engine::Engine& eng() { return *eng_; }
  int Key(std::string_view k) const { return eng_->prefs().GetInt(k); }
  void Set(std::string_view k, int v) { eng_->prefs().SetInt(k, v); }

  // Loads the results scene after a match with that result and runs its start step.
  DanceScene* Visit(Result result) {
    if (result != Result::NoRecord) {
      engine::GameObject* holder = eng_->scene().CreateObject("MatchInfo");
      // The record is created in the scene about to be replaced, so it has to outlive the load for
      // the results scene to read it.
      holder->SetSurvivesSceneLoad(true);
      auto* info = holder->AddComponent<game::MatchInfo>();
      info->won = result == Result::Won;
      info->scoreText = info->won ? "3 - 1" : "2 - 3";
    }
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(eng_->LoadSceneNow(game::SceneNames::Dance));
    eng_->RunFrame(kFrame);
    // The pointer belongs to the current scene, and the next Visit loads a new one. Tests that go
    // on to another visit must use the pointer it returns.
    return eng_->scene().FindObjectOfType<DanceScene>();
  }
  // Runs one frame with the pointer down and only queues the release, which is handled in the next
  // frame. The clock has therefore already moved by one frame when Tap returns.
  void Tap() {
    eng_->input().QueuePointerDown({540, 900});
    eng_->RunFrame(kFrame);
    eng_->input().QueuePointerUp({540, 900});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng_->RunFrame(kFrame);
  }
  double Now() const { return eng_->time().time(); }

 private:
  static engine::EngineOptions Options(uint64_t seed) {
    engine::EngineOptions o;
    o.seed = seed;
    return o;
  }
  std::unique_ptr<engine::Engine> eng_;
};

// The visits run in order on one store, and the three numbers are the keys expected after the last
// of them.
struct KeyCase {
  const char* name;
  std::vector<Result> visits;
  int match, tournamentMatch, tournament;
};

// A win adds one to Match, and the third win of a tournament also raises Tournament and sets the
// match number back to 0. A loss returns Match to the start of the current tournament: four wins
// give Match 4, and a loss then gives 3, with Tournament still 1.
TEST(ResultsProgress, KeyChangesFollowTheResultsFromAFreshStore) {
  const std::vector<KeyCase> cases = {
      {"three wins", {Result::Won, Result::Won, Result::Won}, 3, 0, 1},
      {"loss at the first match", {Result::Lost}, 0, 0, 0},
      {"loss after one win", {Result::Won, Result::Lost}, 0, 0, 0},
      {"loss after two wins", {Result::Won, Result::Won, Result::Lost}, 0, 0, 0},
      {"tournament won, then a loss", {Result::Won, Result::Won, Result::Won, Result::Lost}, 3, 0, 1},
      {"one win into the second tournament, then a loss",
       {Result::Won, Result::Won, Result::Won, Result::Won, Result::Lost}, 3, 0, 1},
      {"a visit without a result counts as a loss", {Result::Won, Result::NoRecord}, 0, 0, 0},
      {"six wins", std::vector<Result>(6, Result::Won), 6, 0, 2},
      {"two wins, a loss, three wins", {Result::Won, Result::Won, Result::Lost, Result::Won, Result::Won, Result::Won},
       3, 0, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    for (Result r : c.visits) ASSERT_NE(g.Visit(r), nullptr);
    EXPECT_EQ(g.Key(PrefsKeys::Match), c.match);
    EXPECT_EQ(g.Key(PrefsKeys::TournamentMatchNumber), c.tournamentMatch);
    EXPECT_EQ(g.Key(PrefsKeys::Tournament), c.tournament);
    // The rule that ties the keys together: after six wins, 3 * 2 + 0 is 6. Tests that set the
    // keys by hand choose values that keep it.
    EXPECT_EQ(g.Key(PrefsKeys::Match), 3 * g.Key(PrefsKeys::Tournament) + g.Key(PrefsKeys::TournamentMatchNumber));
  }
}

TEST(ResultsProgress, ALossAtTheFirstMatchChangesNoValue) {
  Game g;
  // 6 is 3 * 2 + 0, the first match of the third tournament, so a loss has no wins to take back.
  g.Set(PrefsKeys::Match, 6);
  g.Set(PrefsKeys::Tournament, 2);
  g.Set(PrefsKeys::Diamonds, 11);
  DanceScene* d = g.Visit(Result::Lost);
  EXPECT_EQ(g.Key(PrefsKeys::Match), 6);
  EXPECT_EQ(g.Key(PrefsKeys::Tournament), 2);
  EXPECT_EQ(g.Key(PrefsKeys::TournamentMatchNumber), 0);
  EXPECT_EQ(g.Key(PrefsKeys::Diamonds), 11);
  EXPECT_EQ(d->title->text, "Keep trying!");
}

// Over many draws, the player's three opponents wear M, M + 1, M + 2 and every other slot an
// outfit number below 200; both middle-layer branches occur.
TEST(ResultsProgress, BracketDrawingGivesThePlayerOpponentsMToMPlus2) {
  // Collect what the seeds produce, so that the end of the test can require both outcomes of each
  // two-way draw.
  std::set<int> playerOpponents, winners;
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    Game g(seed);
    // 9 is 3 * 3, the start of a tournament, so this win is a first win and draws the bracket.
    g.Set(PrefsKeys::Match, 9);
    g.Set(PrefsKeys::Tournament, 3);
    g.Visit(Result::Won);
    const int po = g.Key(PrefsKeys::MiddleLayerPlayerOpponent);
    const int top = g.Key(PrefsKeys::MiddleLayerTopCharacter);
    const int bottom = g.Key(PrefsKeys::MiddleLayerBottomCharacter);
    const int winner = g.Key(PrefsKeys::MiddleLayerWinner);
    // The second-round places are filled from fixed pairs of slots: 2 or 3 for the player's next
    // opponent, 4 or 5 for the top, 6 or 7 for the bottom. Slot 1 is the opponent just beaten.
    ASSERT_TRUE(po == 2 || po == 3);
    ASSERT_TRUE(top == 4 || top == 5);
    ASSERT_TRUE(bottom == 6 || bottom == 7);
    ASSERT_TRUE(winner == 0 || winner == 1);
    playerOpponents.insert(po);
    winners.insert(winner);
    // Winner 0 sends the top character to the final and 1 the bottom one. With po 3, top 4, bottom
    // 7 and winner 1, slots 1, 3 and 7 hold outfits 9, 10 and 11, and slots 2, 4, 5 and 6 hold
    // random ones.
    const int finalist = winner == 0 ? top : bottom;
    EXPECT_EQ(g.Key(PrefsKeys::Opponent(1)), 9);
    EXPECT_EQ(g.Key(PrefsKeys::Opponent(po)), 10);
    EXPECT_EQ(g.Key(PrefsKeys::Opponent(finalist)), 11);
    for (int k = 2; k <= 7; ++k) {
      if (k == po || k == finalist) continue;
      EXPECT_GE(g.Key(PrefsKeys::Opponent(k)), 0);
      EXPECT_LT(g.Key(PrefsKeys::Opponent(k)), game::TournamentProgress::kRandomOutfits);
    }
    // "Match" now names the next opponent: the one the bracket put in the second round.
    EXPECT_EQ(g.Key(PrefsKeys::Match), g.Key(PrefsKeys::Opponent(po)));

    // The second win keeps the bracket; then "Match" names the finalist.
    std::vector<int> before;
    // Slots count from 1 and the vector from 0, hence the k - 1 in the comparison below.
    for (int k = 1; k <= 7; ++k) before.push_back(g.Key(PrefsKeys::Opponent(k)));
    g.Visit(Result::Won);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(g.Key(PrefsKeys::Opponent(k)), before[static_cast<size_t>(k - 1)]);
    EXPECT_EQ(g.Key(PrefsKeys::Match), g.Key(PrefsKeys::Opponent(finalist)));
  }
  // The seeds are fixed, so this gives the same answer on each run, but a change in the number or
  // order of draws can change which outcomes appear.
  EXPECT_EQ(playerOpponents.size(), 2u);
  EXPECT_EQ(winners.size(), 2u);
}

TEST(ResultsProgress, ALossAfterTwoWinsDrawsANewBracketAtTheNextFirstWin) {
  Game g(5);
  g.Visit(Result::Won);
  g.Visit(Result::Won);
  g.Visit(Result::Lost);
  EXPECT_EQ(g.Key(PrefsKeys::Match), 0);
  // Mark the old bracket: a fresh draw overwrites every slot.
  for (int k = 1; k <= 7; ++k) g.Set(PrefsKeys::Opponent(k), -1);
  g.Visit(Result::Won);
  // A slot that the new draw skipped would still hold -1.
  for (int k = 1; k <= 7; ++k) EXPECT_GE(g.Key(PrefsKeys::Opponent(k)), 0) << k;
}

// The time after the opening tap at which each picture is filled and the marker starts.
struct Reveal {
  // -1 means it has not happened. The tests rely on this when they expect a picture to stay empty.
  std::vector<double> pictures = std::vector<double>(DanceScene::kPictures, -1.0);
  double marker = -1.0;
};

Reveal WatchReveal(Game& g, DanceScene& d, double seconds) {
  Reveal r;
  // Taken before the tap, so the frame that Tap runs counts towards the times.
  const double t0 = g.Now();
  g.Tap();
  while (g.Now() - t0 < seconds) {
    // Each event is noted once, at the first look that finds it. There is one look per frame, so a
    // time can be late by up to a frame.
    for (int i = 0; i < DanceScene::kPictures; ++i)
      if (r.pictures[static_cast<size_t>(i)] < 0 && d.images[static_cast<size_t>(i)]->hasTexture())
        r.pictures[static_cast<size_t>(i)] = g.Now() - t0;
    if (r.marker < 0 && d.moveIndicator()) r.marker = g.Now() - t0;
    g.Frames(1);
  }
  return r;
}

TEST(ResultsReveal, FirstWinFillsTheMiddleLayerAndWalksTheMarkerToRoundTwo) {
  Game g;
  DanceScene* d = g.Visit(Result::Won);
  // Times are expected in multiples of the scene's own delay, so changing that delay doesn't break
  // the test.
  const double u = d->revealDelay;
  EXPECT_EQ(d->tournamentSmallLabel->text, "Tournament #1");
  EXPECT_EQ(d->title->text, "Winner");
  const Reveal r = WatchReveal(g, *d, 8.0 * u);
  const double tol = 1.5 * kFrame;
  // One picture per delay, from 2u to 5u, with the marker starting together with the fourth. The
  // last two pictures belong to the final and must still be empty when the 8u window ends.
  EXPECT_NEAR(r.pictures[0], 2 * u, tol);
  EXPECT_NEAR(r.pictures[1], 3 * u, tol);
  EXPECT_NEAR(r.pictures[2], 4 * u, tol);
  EXPECT_NEAR(r.pictures[3], 5 * u, tol);
  EXPECT_LT(r.pictures[4], 0.0);
  EXPECT_LT(r.pictures[5], 0.0);
  EXPECT_NEAR(r.marker, 5 * u, tol);
  // The textures are indexed by bracket slot, and the player has slot 0.
  EXPECT_EQ(d->images[1]->texture.get(), d->characterTextures[static_cast<size_t>(g.Key(PrefsKeys::MiddleLayerPlayerOpponent))].get());
  // The marker walks from the first round's place to the second's, and stops there.
  EXPECT_EQ(d->indicatorTarget(), d->targets[1]->transform().position());
  // Four seconds is ample for the walk, and the exact comparison below also shows that the marker
  // does not overshoot.
  g.Frames(240);
  EXPECT_EQ(d->playerIndicator->transform().position(), d->targets[1]->transform().position());
}

TEST(ResultsReveal, SecondWinFillsTheFinalWithThePlayerAndTheFinalist) {
  Game g;
  g.Visit(Result::Won);
  DanceScene* d = g.Visit(Result::Won);
  const double u = d->revealDelay;
  const Reveal r = WatchReveal(g, *d, 8.0 * u);
  // The middle layer was revealed after the first win, so it is filled again within the first few
  // frames, with no delay between pictures.
  for (int i = 0; i < 4; ++i) EXPECT_LT(r.pictures[static_cast<size_t>(i)], 6 * kFrame) << i;
  // The quick refill takes a few frames before the delays begin, so the expected time is u plus 3
  // frames and the tolerance is wider than in the first test.
  EXPECT_NEAR(r.pictures[4], u + 3 * kFrame, 2.5 * kFrame);
  EXPECT_NEAR(r.pictures[5], 2 * u + 3 * kFrame, 2.5 * kFrame);
  EXPECT_NEAR(r.marker, 5 * u, 1.5 * kFrame);
  game::TournamentProgress progress(g.eng().prefs());
  EXPECT_EQ(d->images[4]->texture.get(), d->characterTextures[0].get());
  EXPECT_EQ(d->images[5]->texture.get(), d->characterTextures[static_cast<size_t>(progress.FinalOpponentSlot())].get());
  EXPECT_EQ(d->indicatorTarget(), d->targets[2]->transform().position());
  // From then on a tap leaves, through the transition, for the next match.
  g.Tap();
  // A third of a second for the transition to finish and the match scene to load.
  g.Frames(20);
  ASSERT_NE(g.eng().scene().FindObjectOfType<game::GameManager>(), nullptr);
  EXPECT_FALSE(g.eng().scene().FindObjectOfType<game::GameManager>()->bonus);
}

TEST(ResultsReveal, TournamentWinShowsTheCupAndOnlyTheBonusButtonLeaves) {
  Game g;
  g.Visit(Result::Won);
  g.Visit(Result::Won);
  DanceScene* d = g.Visit(Result::Won);
  EXPECT_TRUE(d->wonTournament());
  // The timer bar running out opens the panel just as a tap would.
  g.Frames(static_cast<int>(d->duration / kFrame) + 2);
  // Reached without any tap: the frames above cover the whole duration, and the 2 extra make up
  // for the cast rounding down.
  ASSERT_TRUE(d->tournamentInfo->activeSelf());
  EXPECT_FLOAT_EQ(d->cupGroup->alpha, 1.0f);
  EXPECT_FLOAT_EQ(d->tournamentGroup->alpha, 0.0f);
  ASSERT_TRUE(d->bonusButton->activeInHierarchy());
  // Five taps half a second apart, each with more time than the 20 frames that are enough to leave
  // in the other cases. The scene must still hold the same DanceScene object.
  for (int i = 0; i < 5; ++i) {
    g.Tap();
    g.Frames(30);
  }
  ASSERT_EQ(g.eng().scene().FindObjectOfType<DanceScene>(), d);
  EXPECT_FALSE(d->moveIndicator());
  EXPECT_TRUE(d->bonusButton->GetComponent<engine::Button>()->Click());
  g.Frames(20);
  auto* gm = g.eng().scene().FindObjectOfType<game::GameManager>();
  ASSERT_NE(gm, nullptr);
  EXPECT_TRUE(gm->bonus);
}

TEST(ResultsReveal, ALossLeavesAtTheFirstTap) {
  Game g;
  g.Visit(Result::Lost);
  g.Tap();
  // This frame also handles the release that Tap queued. One frame is enough here, as a loss
  // leaves without the reveal and without the wait the other exits are given.
  g.Frames(1);
  EXPECT_NE(g.eng().scene().FindObjectOfType<game::GameManager>(), nullptr);
}

TEST(ResultsReveal, TournamentNamesAndCupsRepeatCyclically) {
  Game g;
  // 5 tournaments and 15 matches keep the 3 to 1 rule, so this win is the first of the sixth
  // tournament and leaves Tournament at 5.
  g.Set(PrefsKeys::Tournament, 5);
  g.Set(PrefsKeys::Match, 15);
  DanceScene* d = g.Visit(Result::Won);
  const size_t n = d->tournamentNames.size();
  ASSERT_GT(n, 0u);
  // The index wraps round the list, so with 4 names tournament 5 would use index 1. The small
  // label does not wrap: it is the number plus one.
  EXPECT_EQ(d->tournamentTitle->text, d->tournamentNames[5 % n].name);
  EXPECT_EQ(d->tournamentSmallLabel->text, "Tournament #6");
  EXPECT_FLOAT_EQ(d->tournamentTitle->shadowColor.a, 0.5f);
  auto* cup = g.eng().scene().FindObjectOfType<game::Cup>(true);
  ASSERT_NE(cup, nullptr);
  // Exactly one cup may be active, and it is chosen by the cup count, which need not equal the
  // number of names.
  for (size_t i = 0; i < cup->cups.size(); ++i) EXPECT_EQ(cup->cups[i]->activeSelf(), i == 5 % cup->cups.size()) << i;
}

}  // namespace
