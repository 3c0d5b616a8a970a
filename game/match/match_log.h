#pragma once
// Counters of one match for the headless summary and balance studies; the game never reads them.

#include <array>
#include <cstdint>

namespace game {

// How a point ended, seen from the player.
enum class PointEnding {
  OutOfReach,      // the player's shot passed the opponent
  KillBall,        // a kill ball landed
  FireBall,        // a ball on fire landed
  PlayerLate,      // the opponent's ball came into reach and passed the player
  Net,             // the player's shot went into the net
  Out,             // the player's shot landed past the out line
  OpponentWinner,  // the opponent's ball passed the player without coming into reach
  OpponentNet,     // the opponent's shot went into the net
  Count
};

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
  std::array<int, static_cast<size_t>(PointEnding::Count)> endings{};
  std::array<int, 64> rallyLengths{};  // points by hits in the rally; the last counts 63 and more
  bool ballReached = false;  // the opponent's last ball came into the player's reach
  PointEnding ending = PointEnding::OutOfReach;  // how the point being decided ends

  void Hit() { ++rallyHits; }
  // A point sequence starts: the rally of this point is over.
  void PointOver() {
    ++points;
    ++endings[static_cast<size_t>(ending)];
    ++rallyLengths[static_cast<size_t>(rallyHits < 63 ? rallyHits : 63)];
    ballReached = false;
    totalRallyHits += rallyHits;
    if (rallyHits > longestRally) longestRally = rallyHits;
    rallyHits = 0;
  }
};

}  // namespace game
