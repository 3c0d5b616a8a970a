/*
 * Turns random draws and match results into groups of saved counters, opening a PrefsTransaction
 * before the first write of each group. Reads go through SavedProgress::Get, so the sums start
 * from bounded numbers. DrawBracket reads back keys it has just written, through
 * FinalOpponentSlot, which makes the order of its writes matter.
 */
#include "game/progress/tournament_progress.h"

#include "engine/store/prefs_transaction.h"
#include "game/progress/saved_progress.h"
#include "game/shared/prefs_keys.h"

namespace game {

int TournamentProgress::tournament() const { return SavedProgress::Get(prefs_, PrefsKeys::Tournament); }

int TournamentProgress::matchInTournament() const { return SavedProgress::Get(prefs_, PrefsKeys::TournamentMatchNumber); }

void TournamentProgress::DrawBracket(engine::Random& random) {
  engine::PrefsTransaction change(prefs_);
  const int m = SavedProgress::Get(prefs_, PrefsKeys::Match);
  const int playerOpponent = 2 + random.Range(0, 2);
  prefs_.SetInt(PrefsKeys::MiddleLayerPlayerOpponent, playerOpponent);
  prefs_.SetInt(PrefsKeys::MiddleLayerTopCharacter, 4 + random.Range(0, 2));
  prefs_.SetInt(PrefsKeys::MiddleLayerBottomCharacter, 6 + random.Range(0, 2));
  prefs_.SetInt(PrefsKeys::MiddleLayerWinner, random.Range(0, 2));
  prefs_.SetInt(PrefsKeys::Opponent(1), m);
  const int other = random.Range(0, kRandomOutfits);
  // With Match 6 and slot 3 drawn, slot 1 wears 6, slot 3 wears 7 and slot 2 the random number.
  prefs_.SetInt(PrefsKeys::Opponent(2), playerOpponent == 2 ? m + 1 : other);
  prefs_.SetInt(PrefsKeys::Opponent(3), playerOpponent == 3 ? m + 1 : other);
  for (int k = 4; k <= 7; ++k) prefs_.SetInt(PrefsKeys::Opponent(k), random.Range(0, kRandomOutfits));
  // Comes after the loop, which would otherwise overwrite it, and after the layer keys, from which
  // the slot is worked out.
  prefs_.SetInt(PrefsKeys::Opponent(FinalOpponentSlot()), m + 2);
}

int TournamentProgress::FinalOpponentSlot() const {
  return SavedProgress::Get(prefs_, PrefsKeys::MiddleLayerWinner) == 0 ? SavedProgress::Get(prefs_, PrefsKeys::MiddleLayerTopCharacter)
                                                          : SavedProgress::Get(prefs_, PrefsKeys::MiddleLayerBottomCharacter);
}

bool TournamentProgress::RecordWin() {
  engine::PrefsTransaction change(prefs_);
  const int t = tournament();
  prefs_.SetInt(PrefsKeys::Match, SavedProgress::Get(prefs_, PrefsKeys::Match) + 1);
  const int m = matchInTournament() + 1;
  prefs_.SetInt(PrefsKeys::TournamentMatchNumber, m);
  // From Match 5, Tournament 1 and match number 2, a win gives 6, 2 and 0, which keeps 6 = 3 × 2 +
  // 0.
  if (m != kMatchesPerTournament) return false;
  prefs_.SetInt(PrefsKeys::TournamentMatchNumber, 0);
  prefs_.SetInt(PrefsKeys::Tournament, t + 1);
  return true;
}

void TournamentProgress::RecordLoss() {
  engine::PrefsTransaction change(prefs_);
  const int m = matchInTournament();
  prefs_.SetInt(PrefsKeys::TournamentMatchNumber, 0);
  // m was read before the counter was cleared: a loss at Match 7 with one win goes back to 6.
  prefs_.SetInt(PrefsKeys::Match, SavedProgress::Get(prefs_, PrefsKeys::Match) - m);
}

}  // namespace game
