#include "game/progress/character_roster.h"

#include "game/progress/outfit.h"
#include "game/shared/prefs_keys.h"

namespace game {

int CharacterRoster::Count(const engine::BuiltinAssets& assets) {
  int n = 0;
  while (Outfit::Exists(assets, OutfitName(n))) ++n;
  return n;
}

bool CharacterRoster::Available(const engine::PlayerPrefs& prefs, int character) {
  return character < kFreeCharacters || prefs.GetInt(PrefsKeys::Unlocked(character)) == 1;
}

int CharacterRoster::Unlocked(const engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs) {
  int bought = 0;
  for (int n = kFreeCharacters, count = Count(assets); n < count; ++n) bought += Available(prefs, n) ? 1 : 0;
  return bought;
}

int CharacterRoster::FirstLocked(const engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs) {
  for (int n = kFreeCharacters, count = Count(assets); n < count; ++n)
    if (!Available(prefs, n)) return n;
  return -1;
}

}  // namespace game
