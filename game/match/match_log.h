#pragma once
// Counters of one match for the headless summary and balance studies; the game never reads them.

#include <cstdint>

namespace game {

struct MatchLog {
  int playerShots = 0;       // every hit of the player, serves included
  int opponentReturns = 0;   // balls the opponent played back (serves included)
  int killBalls = 0;
  int fireBalls = 0;
  int pointsWon = 0;
  int pointsLost = 0;
  int rallyHits = 0;         // hits in the current point
  int longestRally = 0;
  int64_t totalRallyHits = 0;
  int points = 0;
  int powerupsSpawned = 0;
  int powerupsCollected = 0;
  int spectators = 0;        // seats filled when the scene started

  void Hit() { ++rallyHits; }
  // A point sequence starts: the rally of this point is over.
  void PointOver() {
    ++points;
    totalRallyHits += rallyHits;
    if (rallyHits > longestRally) longestRally = rallyHits;
    rallyHits = 0;
  }
};

}  // namespace game
