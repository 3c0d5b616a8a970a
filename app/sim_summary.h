#pragma once
// What a headless run reports: per-match lines and the totals, as text or as one JSON object.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/match/match_log.h"

namespace app {

struct MatchResult {
  bool won = false;
  std::string score;
  game::MatchLog log;
  int diamonds = 0;  // stored balance after the match
  int tournament = 1;  // the tournament it was played in, as shown to the player ("Tournament #1")
  int round = 0;       // 0 quarter-final, 1 semi-final, 2 final
  double seconds = 0.0;    // game time from the match scene's start to the result
  int diamondsEarned = 0;  // in play, since the previous match
  int diamondsSpent = 0;   // in the shop, since the previous match
  int bonusDiamonds = 0;   // the bonus round after this match won a tournament
};

// How the run started (through the boot scene; absent for a direct start).
struct StartupSummary {
  bool present = false;
  bool entered = false;
  std::string node;
  std::vector<std::string> downloaded;
  std::vector<std::pair<std::string, std::string>> refused;  // file name, reason
  double seconds = 0.0;
};

// The content a run played with: where it came from, the versions entered (empty: the packaged
// content) and the tuning applied over the built-in one.
struct ContentSummary {
  std::string source;  // "built-in", "remote BASE" or "folder DIR"
  std::string codeVersion, databaseVersion, resourceVersion;
  std::vector<std::string> tuningKeys;     // keys the published tuning and the module's override set
  std::vector<std::string> tuningRefused;  // keys skipped, with the reason
  nlohmann::ordered_json tuningChanged = nlohmann::ordered_json::object();  // key → value, where not the built-in
};

struct SimSummary {
  uint64_t seed = 0;
  double skill = 0.0;
  std::vector<MatchResult> matches;
  int diamonds = 0;
  // Progress stored at the end of the run (it continues the data folder's), and this run's bonus rounds.
  int tournaments = 0;
  int bonusRounds = 0;
  int bonusDiamonds = 0;
  int charactersUnlocked = 0;
  int charactersForSale = 0;  // the characters that are not free
  int player = 0;
  uint64_t interstitialsShown = 0;
  uint64_t interstitialsFailed = 0;
  uint64_t analyticsEvents = 0;
  uint64_t frames = 0;
  double gameSeconds = 0.0;
  double wallSeconds = 0.0;
  bool stoppedEarly = false;
  bool deterministic = false;  // wall-clock figures left out
  StartupSummary startup;
  ContentSummary content;

  static std::string MatchLine(size_t index, const MatchResult& r);
  static std::string RoundName(int round);
  void WriteText(std::ostream& out) const;
  void WriteJson(std::ostream& out) const;
  nlohmann::ordered_json ToJson() const;
  static nlohmann::ordered_json MatchJson(const MatchResult& r);
  static std::string PointEndingName(game::PointEnding ending);
};

}  // namespace app
