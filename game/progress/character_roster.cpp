/*
 * Finds characters by probing for outfit assets by name and reads purchases from the prefs.
 * Nothing is cached, so each call to Indexes, and to the two methods that walk its list, probes
 * again.
 */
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

std::vector<int> CharacterRoster::Indexes(const engine::BuiltinAssets& assets) {
  std::vector<int> out;
  const int count = Count(assets);
  for (int n = 0; n < count; ++n) out.push_back(n);
  // Count stopped because place count has no outfit, so the search resumes one later: with a count
  // of 10 it tries 11 to 265.
  for (int n = count + 1; assets.HasLive() && n < count + kMaxLivePlaces; ++n)
    if (Outfit::Exists(assets, OutfitName(n))) out.push_back(n);
  return out;
}

int CharacterRoster::Unlocked(const engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs) {
  int bought = 0;
  // Available is also true for free characters, so the index test keeps them out of the sum.
  for (int n : Indexes(assets)) bought += n >= kFreeCharacters && Available(prefs, n) ? 1 : 0;
  return bought;
}

int CharacterRoster::FirstLocked(const engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs) {
  for (int n : Indexes(assets))
    if (!Available(prefs, n)) return n;
  return -1;
}

}  // namespace game
