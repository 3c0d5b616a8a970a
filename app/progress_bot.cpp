#include "app/progress_bot.h"

#include <cmath>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "game/match/game_manager.h"
#include "game/progress/character_roster.h"
#include "game/progress/dance_scene.h"
#include "game/progress/player_shop.h"
#include "game/shared/prefs_keys.h"

namespace app {

namespace {
constexpr double kFrame = 1.0 / 60.0;  // the bot counts real frames
}

ProgressBot::ProgressBot(uint64_t seed) : rng_(seed ^ 0x5bd1e9955bd1e995ULL) {}

bool ProgressBot::Ready(double minSeconds, double maxSeconds) {
  if (waitFrames_ < 0) {
    const double s = minSeconds + (maxSeconds - minSeconds) * rng_.Value();
    waitFrames_ = static_cast<int>(std::lround(s / kFrame));
  }
  if (waitFrames_ > 0) {
    --waitFrames_;
    return false;
  }
  waitFrames_ = -1;
  return true;
}

void ProgressBot::Tap(engine::Engine& eng) {
  const auto w = static_cast<float>(eng.screen().width());
  const auto h = static_cast<float>(eng.screen().height());
  const float x = w * (0.3f + 0.4f * rng_.Value());
  const float y = h * (0.3f + 0.4f * rng_.Value());
  eng.input().QueuePointerDown({x, y});
  if (recorder_) recorder_->Press(x, y);
  holding_ = true;
}

bool ProgressBot::Click(const engine::GameObject* button) {
  if (!button || !button->activeInHierarchy()) return false;
  auto* b = button->GetComponent<engine::Button>();
  if (!b || !b->Click()) return false;
  if (recorder_) recorder_->Click(button->name());
  return true;
}

bool ProgressBot::Tick(engine::Engine& eng) {
  if (holding_) {
    eng.input().QueuePointerUp(eng.input().pointerPosition());
    if (recorder_) recorder_->Release(eng.input().pointerPosition().x, eng.input().pointerPosition().y);
    holding_ = false;
  }
  if (auto* results = eng.scene().FindObjectOfType<game::DanceScene>()) {
    TickResults(eng, *results);
    return true;
  }
  if (auto* shop = eng.scene().FindObjectOfType<game::PlayerShop>()) {
    TickShop(eng, *shop);
    return true;
  }
  if (auto* match = eng.scene().FindObjectOfType<game::GameManager>()) TickMatch(eng, *match);
  return false;
}

void ProgressBot::TickResults(engine::Engine& eng, game::DanceScene& results) {
  if (results_.get() != &results) {
    results_ = &results;
    tapEarly_ = rng_.Value() < 0.5f;
    tapped_ = false;
    waitFrames_ = -1;
  }
  if (results.bonusButton && results.bonusButton->activeInHierarchy()) {
    if (Ready(0.6, 1.8)) Click(results.bonusButton.get());
    return;
  }
  const bool panelOpen = results.tournamentInfo && results.tournamentInfo->activeSelf();
  if (!panelOpen && !tapped_) {
    // Either taps on at a glance or lets the timer bar run out.
    if (tapEarly_ && Ready(0.5, 1.6)) {
      Tap(eng);
      tapped_ = true;
    }
    return;
  }
  if (results.moveIndicator() && Ready(0.4, 1.5)) Tap(eng);
}

void ProgressBot::TickShop(engine::Engine& eng, game::PlayerShop& shop) {
  if (shop_.get() != &shop) {
    shop_ = &shop;
    ++shopVisits_;
    waitFrames_ = -1;
    return;  // the shop starts this frame
  }
  knownPrice_ = shop.costs;
  if (!Ready(0.3, 0.8)) return;
  auto& prefs = eng.prefs();
  const int wanted = game::CharacterRoster::FirstLocked(eng.assets(), prefs);
  const bool affordable = wanted >= 0 && prefs.GetInt(game::PrefsKeys::Diamonds) >= shop.costs;
  if (affordable && shop.current() < wanted) {
    Click(shop.rightButton.get());
  } else if (affordable && shop.current() > wanted) {
    Click(shop.leftButton.get());
  } else if (affordable && shop.unlockButton && shop.unlockButton->activeInHierarchy()) {
    Click(shop.unlockButton.get());
  } else if (shop.selectButton && shop.selectButton->activeInHierarchy()) {
    Click(shop.selectButton.get());  // shown exactly while the character shown may be played
  } else {
    Click(shop.leftButton.get());  // back to one it may play with
  }
}

void ProgressBot::TickMatch(engine::Engine& eng, game::GameManager& match) {
  if (match_.get() != &match) {
    match_ = &match;
    waitFrames_ = -1;
    shopPlanned_ = !match.bonus;
    characterButton_ = nullptr;
  }
  // A glance at the character button once play has brought it up: a person opens the shop when the
  // icon says a character may be bought and the price they remember is covered.
  if (!shopPlanned_) return;
  // Looked for by name until found, shown or not; the glance itself only asks whether it is shown.
  if (!characterButton_) characterButton_ = eng.scene().Find("Character button", true);
  const engine::GameObject* button = characterButton_.get();
  if (!button || button->destroyed() || !button->activeInHierarchy() || !Ready(0.4, 1.0)) return;
  shopPlanned_ = false;
  auto& prefs = eng.prefs();
  const bool icon = match.characterAvailableIcon && match.characterAvailableIcon->activeInHierarchy();
  const int diamonds = prefs.GetInt(game::PrefsKeys::Diamonds);
  if (icon && game::CharacterRoster::FirstLocked(eng.assets(), prefs) >= 0 && (knownPrice_ < 0 || diamonds >= knownPrice_))
    Click(button);
}

}  // namespace app
