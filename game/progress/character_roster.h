#pragma once
// The playable characters: the packaged ones, as many as there are consecutive outfit assets
// "Player_" + 0, 1, …, then the live ones (LiveContent), whose places after them may have gaps
// where a publication dropped a character nobody bought. The first kFreeCharacters are available
// without a purchase.

#include <string>
#include <vector>

#include "engine/assets/builtin_assets.h"
#include "engine/store/player_prefs.h"

namespace game {

class CharacterRoster final {
 public:
  static constexpr int kFreeCharacters = 4;
  // Places for live characters after the packaged ones.
  static constexpr int kMaxLivePlaces = 256;

  static std::string OutfitName(int character) { return "Player_" + std::to_string(character); }
  // The resource name of that outfit.
  static std::string OutfitAsset(int character) { return "outfits/" + OutfitName(character); }
  // The consecutive characters from 0 (the packaged ones while no live one follows them).
  static int Count(const engine::BuiltinAssets& assets);
  // Every character, in shop order.
  static std::vector<int> Indexes(const engine::BuiltinAssets& assets);
  // Free, or bought: its "Unlocked" key holds exactly 1.
  static bool Available(const engine::PlayerPrefs& prefs, int character);
  // Characters bought so far (the free ones not counted).
  static int Unlocked(const engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs);
  // The first character that is not available, or −1 when every one is.
  static int FirstLocked(const engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs);
};

}  // namespace game
