/*
 * Bounds saved integers by key: Get takes the limits from RangeOf, reads the store and returns the
 * nearest allowed number. The store is only read, so an out-of-range entry stays there and is
 * reported again on each read.
 */
#include "game/progress/saved_progress.h"

#include <climits>
#include <string>

#include "engine/core/console.h"
#include "game/shared/prefs_keys.h"

namespace game {

SavedProgress::Range SavedProgress::RangeOf(std::string_view key) {
  if (key == PrefsKeys::Diamonds || key == PrefsKeys::Match || key == PrefsKeys::Tournament ||
      key == PrefsKeys::BonusMax || key == PrefsKeys::Player || key.starts_with("Opponent "))
    return {0, kMaxCount};
  if (key == PrefsKeys::TournamentMatchNumber) return {0, 2};
  // This range and the next three match what TournamentProgress::DrawBracket stores; widening a
  // draw there alone would make valid results clamp here.
  if (key == PrefsKeys::MiddleLayerPlayerOpponent) return {2, 3};
  if (key == PrefsKeys::MiddleLayerTopCharacter) return {4, 5};
  if (key == PrefsKeys::MiddleLayerBottomCharacter) return {6, 7};
  if (key == PrefsKeys::MiddleLayerWinner) return {0, 1};
  return {INT_MIN, INT_MAX};
}

int SavedProgress::Get(const engine::PlayerPrefs& prefs, std::string_view key) {
  const Range range = RangeOf(key);
  const int stored = prefs.GetInt(key);
  const int value = stored < range.low ? range.low : stored > range.high ? range.high : stored;
  if (value != stored && prefs.HasKey(key))
    engine::Console::Error("Saved progress \"" + std::string(key) + "\" holds " + std::to_string(stored) +
                           ", outside " + std::to_string(range.low) + " … " + std::to_string(range.high) +
                           "; the game uses " + std::to_string(value));
  return value;
}

}  // namespace game
