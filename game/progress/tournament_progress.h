#pragma once
// The saved tournament progress and how each match result changes it. A tournament is three
// matches; with the keys changed only here, "Match" = 3 × "Tournament" + "Tournament Match Number".
// Each operation is one change of the store: a kill leaves all of its keys or none.

#include "engine/core/random.h"
#include "engine/store/player_prefs.h"

namespace game {

class TournamentProgress final {
 public:
  static constexpr int kMatchesPerTournament = 3;
  // Outfit numbers of the bracket slots the player never meets are drawn from 0 … kRandomOutfits − 1.
  static constexpr int kRandomOutfits = 200;

  explicit TournamentProgress(engine::PlayerPrefs& prefs) : prefs_(prefs) {}

  int tournament() const;
  int matchInTournament() const;  // wins in the current tournament, 0 … 2 between scenes

  // Draws the middle layer and the outfit numbers of the seven bracket slots; the player's three
  // opponents wear "Match", "Match" + 1 and "Match" + 2.
  void DrawBracket(engine::Random& random);
  // A won match; true when it completes the tournament.
  bool RecordWin();
  // A lost match: the same tournament restarts from its first match.
  void RecordLoss();
  // The bracket slot that meets the player in the final.
  int FinalOpponentSlot() const;

 private:
  engine::PlayerPrefs& prefs_;
};

}  // namespace game
