#pragma once
// The playable characters: as many as there are consecutive outfit assets "Player_" + 0, 1, …;
// the first kFreeCharacters are available without a purchase.

#include <string>

#include "engine/assets/builtin_assets.h"
#include "engine/store/player_prefs.h"

namespace game {

class CharacterRoster final {
 public:
  static constexpr int kFreeCharacters = 4;

  static std::string OutfitName(int character) { return "Player_" + std::to_string(character); }
  static int Count(const engine::BuiltinAssets& assets);
  // Free, or bought: its "Unlocked" key holds exactly 1.
  static bool Available(const engine::PlayerPrefs& prefs, int character);
  // Characters bought so far (the free ones not counted).
  static int Unlocked(const engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs);
  // The first character that is not available, or −1 when every one is.
  static int FirstLocked(const engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs);
};

}  // namespace game
