#pragma once
// The character shop: a row of the playable characters, browsed by swipe or arrows; locked ones are
// bought with diamonds, and selecting one starts a match with it. Purchases and the selection are
// stored at once.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/ref.h"
#include "engine/ui/text.h"

namespace game {

class PlayerShop final : public engine::Component {
 public:
  // --- scene values ---
  std::vector<std::string> names;                 // display name per character index
  engine::Ref<engine::Text> nameLabel;            // name of the character shown
  engine::PrefabRef mannequin;                    // template model whose outfit applier waits to be dressed
  float dist = 2.5f;                              // spacing of the models along the world's right axis
  float maxDragTime = 0.4f;                       // longest time a swipe may take, seconds
  float dragDistance = 90.0f;                     // horizontal pixels a swipe must exceed
  engine::Ref<engine::GameObject> cameraHolder;   // camera rig gliding to the shown model
  float transitionSpeed = 12.0f;                  // camera rig speed, units per second
  engine::Ref<engine::Text> diamonds;             // diamond balance label
  engine::Ref<engine::GameObject> rightButton;    // shows the next character
  engine::Ref<engine::GameObject> leftButton;     // shows the previous one
  engine::Ref<engine::GameObject> unlockButton;   // shown while the character shown is locked
  // Optional: under the unlock control while the balance is short of the price, saying so.
  engine::Ref<engine::Text> unlockHint;
  int costs = 25;                                 // price of one locked character, in diamonds
  // Shown exactly while the unlock control is hidden, so that a locked character cannot be selected.
  engine::Ref<engine::GameObject> selectButton;

  // left = true shows the next character (the row moves left on screen), false the previous one.
  void ChangeCharacter(bool left);
  // Buys the character shown when the balance covers the price; otherwise nothing happens.
  void Unlock();
  // Makes the character shown the selected one and starts a match.
  void Select();

  // The character shown (its index; the row's places follow CharacterRoster::Indexes).
  int current() const { return Character(current_); }
  int mannequinCount() const { return mannequinCount_; }
  engine::Vec3 camTarget() const { return camTarget_; }

  void Start() override;
  void Update() override;

 private:
  void UpdateCamera();
  void UpdateDiamondsLabel();
  void UpdateUnlockHint(bool locked);
  engine::Vec3 SlotPosition(int index) const;
  int Character(int slot) const { return slot >= 0 && slot < static_cast<int>(roster_.size()) ? roster_[static_cast<size_t>(slot)] : slot; }

  float startPos_ = 0.0f;
  double startTime_ = 0.0;
  bool canSwitch_ = false;
  int current_ = 0;  // the place in the row
  std::vector<int> roster_;  // character index of each place
  engine::Vec3 camTarget_{0.0f};
  int mannequinCount_ = 0;
};

}  // namespace game
