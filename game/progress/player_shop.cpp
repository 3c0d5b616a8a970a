/*
 * Sets up a row of dressed models, slides the camera along it by swipe, and sells or selects the
 * character in view. current_ is a place in the row, while Character(current_) gives the number
 * that prefs, names and outfits use. Any change of current_ must be followed by UpdateCamera,
 * which sets the camera target, name and buttons together.
 */
#include "game/progress/player_shop.h"

#include <algorithm>
#include <cmath>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "engine/store/prefs_transaction.h"
#include "game/live/live_content.h"
#include "game/progress/character_roster.h"
#include "game/progress/modify_outfit.h"
#include "game/progress/outfit.h"
#include "game/progress/saved_progress.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"
#include "services/localization/language_setting.h"

namespace game {

engine::Vec3 PlayerShop::SlotPosition(int index) const { return engine::kRight * (dist * static_cast<float>(index)); }

void PlayerShop::Start() {
  auto& assets = engine().assets();
  roster_ = CharacterRoster::Indexes(assets);
  if (mannequin) {
    // Stops at the first outfit or model that fails, so the row has no holes and mannequinCount_ -
    // 1 is its last place, which ChangeCharacter and the arrow buttons rely on.
    while (mannequinCount_ < static_cast<int>(roster_.size())) {
      OutfitRef look = Outfit::Load(assets, CharacterRoster::OutfitName(Character(mannequinCount_)));
      if (!look) break;
      engine::GameObject* model = scene().Instantiate(*mannequin, SlotPosition(mannequinCount_));
      if (!model) break;
      if (auto* applier = model->GetComponent<ModifyOutfit>()) {
        applier->outfit = std::move(look);
        applier->SetOutfit(false);
      }
      ++mannequinCount_;
    }
  }
  if (mannequin && mannequinCount_ == 0)
    engine::Console::Error("Outfit " + CharacterRoster::OutfitName(0) + " is missing: the shop has no character to show");
  const int selected = SavedProgress::Get(engine().prefs(), PrefsKeys::Player);
  // The roster may have gaps, so number and place can differ: in a roster of 0 to 9 and then 11,
  // character 11 stands at place 10.
  const auto at = std::find(roster_.begin(), roster_.end(), selected);
  current_ = at != roster_.end() ? static_cast<int>(at - roster_.begin()) : selected;
  UpdateCamera();
  // Jumps straight to the target that UpdateCamera has just set, so the shop opens on the selected
  // character without a slide.
  if (cameraHolder) cameraHolder->transform().SetPosition(camTarget_);
  UpdateDiamondsLabel();
}

void PlayerShop::Update() {
  const float dt = engine().time().deltaTime();
  if (cameraHolder) {
    auto& t = cameraHolder->transform();
    t.SetPosition(engine::MoveTowards(t.position(), camTarget_, dt * transitionSpeed));
  }
  const auto& input = engine().input();
  const float x = input.pointerPosition().x;
  const double now = engine().time().time();
  // A new touch records where and when the drag began and allows one switch; the distance is
  // judged from the next frame on.
  if (input.touchCount() > 0 && input.touches().front().phase == engine::TouchPhase::Began) {
    startPos_ = x;
    startTime_ = now;
    canSwitch_ = true;
    return;
  }
  if (!input.pointerHeld() || !canSwitch_) return;
  // A drag that takes too long is given up until the next touch, so resting a finger and moving it
  // later switches nothing.
  if (now - startTime_ > maxDragTime) {
    canSwitch_ = false;
  } else if (std::abs(startPos_ - x) > dragDistance) {
    // Moving the finger left brings the next character: with a dragDistance of 100, going from 300
    // to 180 counts, to 220 does not. Clearing canSwitch_ afterwards limits a touch to one step.
    ChangeCharacter(x < startPos_);
    canSwitch_ = false;
  }
}

void PlayerShop::ChangeCharacter(bool left) {
  // The row does not wrap: place 0 has nothing before it and the last model nothing after it.
  if ((current_ == 0 && !left) || (current_ == mannequinCount_ - 1 && left)) return;
  current_ += left ? 1 : -1;
  UpdateCamera();
}

void PlayerShop::UpdateCamera() {
  camTarget_ = SlotPosition(current_);
  const int character = Character(current_);
  if (character >= 0 && character < static_cast<int>(names.size()) && nameLabel)
    nameLabel->text = names[static_cast<size_t>(character)];
  const bool locked = !CharacterRoster::Available(engine().prefs(), character);
  if (unlockButton) unlockButton->SetActive(locked);
  UpdateUnlockHint(locked);
  if (selectButton) selectButton->SetActive(!locked);
  if (leftButton) leftButton->SetActive(current_ > 0);
  if (rightButton) rightButton->SetActive(current_ < mannequinCount_ - 1);
}

void PlayerShop::UpdateUnlockHint(bool locked) {
  if (!unlockHint) return;
  const int balance = SavedProgress::Get(engine().prefs(), PrefsKeys::Diamonds);
  // A balance equal to costs is enough, matching the test in Unlock. With 40 of 100 the hint ends
  // in "(40 / 100)".
  const bool short_ = locked && balance < costs;
  unlockHint->gameObject().SetActive(short_);
  if (short_)
    unlockHint->text = services::LanguageSetting::Instance().GetText("Not enough diamonds") + " (" +
                       std::to_string(balance) + " / " + std::to_string(costs) + ")";
}

void PlayerShop::UpdateDiamondsLabel() {
  if (diamonds) diamonds->text = std::to_string(SavedProgress::Get(engine().prefs(), PrefsKeys::Diamonds));
}

void PlayerShop::Unlock() {
  auto& prefs = engine().prefs();
  const int balance = SavedProgress::Get(prefs, PrefsKeys::Diamonds);
  // The unlock button is shown for any locked character, whatever the balance, so the price has to
  // be checked here.
  if (balance < costs) return;
  {
    // Diamonds are never spent without the character they bought.
    engine::PrefsTransaction purchase(prefs);
    const int character = Character(current_);
    prefs.SetInt(PrefsKeys::Diamonds, balance - costs);
    prefs.SetInt(PrefsKeys::Unlocked(character), 1);
    // The bought character also becomes the selected one at once, without a call to Select.
    prefs.SetInt(PrefsKeys::Player, character);
    // A live character is kept with the purchase, so that it stays when a publication drops it.
    LiveContent::Inst().KeepBought(prefs, character);
  }
  // The camera stays where it is, so the buttons and labels are updated directly to the state
  // UpdateCamera would give an available character.
  if (unlockButton) unlockButton->SetActive(false);
  if (selectButton) selectButton->SetActive(true);
  UpdateUnlockHint(false);
  UpdateDiamondsLabel();
}

void PlayerShop::Select() {
  // Stores the character number, not the place in the row, because Start looks that number up in
  // the roster.
  engine().prefs().SetInt(PrefsKeys::Player, Character(current_));
  engine().scenes().LoadScene(SceneNames::Game);
}

}  // namespace game
