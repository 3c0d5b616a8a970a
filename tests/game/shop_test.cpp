// The character shop: the real "Player shop" builder, with touches and mouse presses injected.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "game/match/game_manager.h"
#include "game/progress/character_roster.h"
#include "game/progress/player_shop.h"
#include "game/scenes/game_scenes.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"
#include "tests/support/temp_dir.h"

namespace {

using game::PlayerShop;
using game::PrefsKeys;

// Every frame run in these tests lasts this long in game time, so a count of frames stands for a
// duration: 600 frames are 10 seconds.
constexpr double kFrame = 1.0 / 60.0;

// gtest builds a new fixture for each test, so an engine is not shared between them. A test that
// depends on stored values at opening writes them to `eng.prefs()` before calling Open.
class Shop : public ::testing::Test {
 protected:
  // Registers the scenes first, because the load looks the shop up by name. One frame runs before
  // the lookup, so callers see the shop after its first update. The result is null if the scene
  // holds no PlayerShop.
  PlayerShop* Open() {
    game::GameScenes::Register(eng);
    EXPECT_TRUE(eng.LoadSceneNow(game::SceneNames::PlayerShop));
    eng.RunFrame(kFrame);
    return eng.scene().FindObjectOfType<PlayerShop>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng.RunFrame(kFrame);
  }
  // One finger from x0 to x1 over `frames` frames (at least one), then lifted.
  void Swipe(float x0, float x1, int frames) {
    eng.input().QueueTouch(0, engine::TouchPhase::Began, {x0, 800});
    eng.RunFrame(kFrame);
    // The press and the lift take a frame each, so a swipe lasts `frames` + 2 frames. Swipe(800,
    // 300, 6) moves about 83 units left per frame and its last move lands on x1.
    for (int i = 1; i <= frames; ++i) {
      eng.input().QueueTouch(0, engine::TouchPhase::Moved, {x0 + (x1 - x0) * static_cast<float>(i) / frames, 800});
      eng.RunFrame(kFrame);
    }
    eng.input().QueueTouch(0, engine::TouchPhase::Ended, {x1, 800});
    eng.RunFrame(kFrame);
  }
  // The tests expect an unwritten key to read as 0. Where absence itself matters they ask HasKey
  // instead.
  int Key(std::string_view k) { return eng.prefs().GetInt(k); }

  engine::Engine eng;
};

// Counts no play can reach (a damaged or edited store) are read within range and reported; the
// shop neither shows nor spends a negative balance.
TEST_F(Shop, ABalanceOutOfRangeReadsAsItsBoundAndIsReported) {
  // Both values go in before the shop opens. The second is far past the last character, and the
  // shop must still open with it.
  eng.prefs().SetInt(PrefsKeys::Diamonds, -50);
  eng.prefs().SetInt(PrefsKeys::Player, 2147483647);
  std::string errors;
  // The sink is replaced just for the opening. It holds a reference to the local `errors`, so the
  // previous sink has to be back before that string goes away.
  auto previous = engine::Console::SetSink([&](engine::LogChannel c, std::string_view line) {
    if (c == engine::LogChannel::Error) errors += std::string(line) + "\n";
  });
  PlayerShop* shop = Open();
  engine::Console::SetSink(std::move(previous));
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->diamonds->text, "0");
  EXPECT_NE(errors.find("\"Diamonds\" holds -50"), std::string::npos) << errors;
  // The stored -50 must survive: reading it as 0 does not write the 0 back, and the refused
  // purchase takes nothing off.
  shop->Unlock();
  EXPECT_EQ(Key(PrefsKeys::Diamonds), -50) << "nothing bought with a debt";
}

TEST(ShopContent, AMissingFirstCharacterIsAnErrorNotSilence) {
  testsupport::TempDir content;
  std::filesystem::create_directories(content.path() / "builtin" / "outfits");
  // The variable is set just while the engine is constructed, so the constructor has to pick the
  // directory up. Clearing it at once keeps the near-empty content away from engines built by
  // later tests.
  setenv("ZEPH_CONTENT_DIR", content.str().c_str(), 1);
  engine::Engine eng;
  unsetenv("ZEPH_CONTENT_DIR");
  game::GameScenes::Register(eng);
  std::string errors;
  auto previous = engine::Console::SetSink([&](engine::LogChannel c, std::string_view line) {
    if (c == engine::LogChannel::Error) errors += std::string(line) + "\n";
  });
  // Loading still succeeds without the outfit; the fault shows in the error channel alone.
  ASSERT_TRUE(eng.LoadSceneNow(game::SceneNames::PlayerShop));
  eng.RunFrame(kFrame);
  engine::Console::SetSink(std::move(previous));
  EXPECT_NE(errors.find("Outfit Player_0 is missing"), std::string::npos) << errors;
}

TEST_F(Shop, OpensOnTheSelectedCharacterWithArrowsForTheRowEnds) {
  PlayerShop* s = Open();
  ASSERT_NE(s, nullptr);
  const int count = game::CharacterRoster::Count(eng.assets());
  // Other tests here use index 7 and a table of eight entries, so fewer characters would break
  // them as well.
  ASSERT_GE(count, 8);
  EXPECT_EQ(s->mannequinCount(), count);
  EXPECT_EQ(s->current(), 0);
  EXPECT_FALSE(s->leftButton->activeSelf());
  EXPECT_TRUE(s->rightButton->activeSelf());
  EXPECT_EQ(s->nameLabel->text, s->names[0]);
  // Character k stands at k × dist along the right axis; the camera starts there without a glide.
  EXPECT_EQ(s->cameraHolder->transform().position(), engine::Vec3(0.0f));
  // From 0, count - 1 steps reach the last character. The extra step further down must stay there
  // and not wrap round to the first.
  for (int i = 0; i < count - 1; ++i) s->ChangeCharacter(true);
  EXPECT_FALSE(s->rightButton->activeSelf());
  EXPECT_TRUE(s->leftButton->activeSelf());
  s->ChangeCharacter(true);
  EXPECT_EQ(s->current(), count - 1);
  // Ten seconds of game time let the camera finish its glide, so the position can be compared
  // closely.
  Frames(600);
  EXPECT_NEAR(s->cameraHolder->transform().position().x, s->dist * static_cast<float>(count - 1), 1e-4f);
}

TEST_F(Shop, OpensOnTheStoredCharacter) {
  eng.prefs().SetInt(PrefsKeys::Player, 7);
  PlayerShop* s = Open();
  EXPECT_EQ(s->current(), 7);
  // Character 7 has to be the last one for this to hold, so a longer roster needs a new index
  // here.
  EXPECT_FALSE(s->rightButton->activeSelf());
  // Just one frame has run, so the camera must have been placed at the stored character and not be
  // gliding towards it.
  EXPECT_NEAR(s->cameraHolder->transform().position().x, 7 * s->dist, 1e-4f);
}

TEST_F(Shop, UnlockControlShowsExactlyForCharactersNotBought) {
  eng.prefs().SetInt(PrefsKeys::Unlocked(5), 2);  // not a purchase: only 1 counts
  eng.prefs().SetInt(PrefsKeys::Unlocked(6), 1);
  PlayerShop* s = Open();
  // Characters 0 to 3 are open without a stored flag. Of the rest, only 6 has the value 1; 5 holds
  // 2 and stays locked.
  const bool locked[] = {false, false, false, false, true, true, false, true};
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(s->unlockButton->activeSelf(), locked[n]);
    EXPECT_NE(s->selectButton->activeSelf(), locked[n]);
    s->ChangeCharacter(true);
  }
}

TEST_F(Shop, UnlockNeedsTheFullPrice) {
  PlayerShop* s = Open();
  s->ChangeCharacter(true);
  s->ChangeCharacter(true);
  s->ChangeCharacter(true);
  s->ChangeCharacter(true);
  ASSERT_EQ(s->current(), 4);
  // The balance is changed while the shop is open, so Unlock has to read it from the store when
  // called. One diamond short must leave the balance, the flag and the selection as they were.
  eng.prefs().SetInt(PrefsKeys::Diamonds, s->costs - 1);
  s->Unlock();
  EXPECT_EQ(Key(PrefsKeys::Diamonds), s->costs - 1);
  EXPECT_FALSE(eng.prefs().HasKey(PrefsKeys::Unlocked(4)));
  EXPECT_EQ(Key(PrefsKeys::Player), 0);
  EXPECT_TRUE(s->unlockButton->activeSelf());

  eng.prefs().SetInt(PrefsKeys::Diamonds, s->costs);
  s->Unlock();
  EXPECT_EQ(Key(PrefsKeys::Diamonds), 0);
  EXPECT_EQ(Key(PrefsKeys::Unlocked(4)), 1);
  EXPECT_EQ(Key(PrefsKeys::Player), 4);
  EXPECT_FALSE(s->unlockButton->activeSelf());
  EXPECT_EQ(s->diamonds->text, "0");

  // A later selection of another character overwrites the bought one, and starts a match.
  s->ChangeCharacter(false);
  s->Select();
  EXPECT_EQ(Key(PrefsKeys::Player), 3);
  // The match scene is looked for a frame after Select, which gives the scene change time to
  // happen.
  Frames(1);
  EXPECT_NE(eng.scene().FindObjectOfType<game::GameManager>(), nullptr);
}

TEST_F(Shop, AQuickSwipeSwitchesOneCharacterPerTouch) {
  PlayerShop* s = Open();
  Swipe(800, 300, 6);  // far past the threshold, in a tenth of a second: one step only
  EXPECT_EQ(s->current(), 1);
  Swipe(300, 800, 4);  // to the right: the previous character
  EXPECT_EQ(s->current(), 0);
  Swipe(300, 800, 4);  // nothing before the first
  EXPECT_EQ(s->current(), 0);
}

TEST_F(Shop, ASlowSwipeSwitchesNothingEvenWhenItGoesOnMoving) {
  PlayerShop* s = Open();
  // Six frames more than the time limit. A limit of 0.51 s would give 30 + 6 = 36 frames, or 0.6
  // s.
  const int tooSlow = static_cast<int>(s->maxDragTime / kFrame) + 6;
  // Creeps below the threshold until too late, then races on.
  eng.input().QueueTouch(0, engine::TouchPhase::Began, {800, 800});
  eng.RunFrame(kFrame);
  for (int i = 0; i < tooSlow; ++i) {
    // The largest offset stays just under half of dragDistance, so distance cannot trigger a
    // switch during the creep. That leaves the late jump to x = 100 to be refused for its time.
    eng.input().QueueTouch(0, engine::TouchPhase::Moved, {800.0f - 0.5f * s->dragDistance * i / tooSlow, 800});
    eng.RunFrame(kFrame);
  }
  eng.input().QueueTouch(0, engine::TouchPhase::Moved, {100, 800});
  Frames(3);
  EXPECT_EQ(s->current(), 0);
}

TEST_F(Shop, AMouseAloneNeverSwipesButTheArrowsWork) {
  PlayerShop* s = Open();
  // The same path as the swipe from 800 to 300, sent as pointer events and not as touches.
  eng.input().QueuePointerDown({800, 800});
  eng.RunFrame(kFrame);
  for (int i = 1; i <= 5; ++i) {
    eng.input().QueuePointerMove({800.0f - 100.0f * i, 800});
    eng.RunFrame(kFrame);
  }
  eng.input().QueuePointerUp({300, 800});
  eng.RunFrame(kFrame);
  EXPECT_EQ(s->current(), 0);
  // The arrow acts within Click itself, as the index is checked without running another frame.
  EXPECT_TRUE(s->rightButton->GetComponent<engine::Button>()->Click());
  EXPECT_EQ(s->current(), 1);
  EXPECT_TRUE(s->leftButton->GetComponent<engine::Button>()->Click());
  EXPECT_EQ(s->current(), 0);
}

}  // namespace
