#pragma once
// What a headless run reports: per-match lines and the totals, as text or as one JSON object.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/match/match_log.h"

namespace app {

struct MatchResult {
  bool won = false;
  std::string score;
  game::MatchLog log;
  int diamonds = 0;  // stored balance after the match
};

struct SimSummary {
  uint64_t seed = 0;
  double skill = 0.0;
  std::vector<MatchResult> matches;
  int diamonds = 0;
  uint64_t interstitialsShown = 0;
  uint64_t interstitialsFailed = 0;
  uint64_t analyticsEvents = 0;
  uint64_t frames = 0;
  double gameSeconds = 0.0;
  double wallSeconds = 0.0;
  bool stoppedEarly = false;

  static std::string MatchLine(size_t index, const MatchResult& r);
  void WriteText(std::ostream& out) const;
  void WriteJson(std::ostream& out) const;
};

}  // namespace app
