/*
 * Turns the results of a headless run into readable text or one JSON object. Both forms start from
 * Sum, which folds the match logs into totals, so their figures agree. ToJson then adds the run's
 * own fields and one MatchJson object per match, and WriteJson prints the result. The names from
 * RoundName and PointEndingName end up as JSON text that SimReport looks up again, so they are
 * part of the format. With `deterministic` set, both forms leave out wall-clock figures, so these
 * can't make equal runs differ.
 */
#include "app/sim_summary.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iomanip>
#include <sstream>

namespace app {

namespace {
struct Totals {
  int won = 0, lost = 0, pointsWon = 0, pointsLost = 0, shots = 0, returns = 0, longest = 0, kill = 0, fire = 0;
  int64_t rallyHits = 0;
  int points = 0;
  int powerupsSpawned = 0, powerupsCollected = 0;
  // Hits per point over the whole run, not a mean of match means. The cast keeps the fraction: 7
  // hits in 2 points give 3.5. Without points the result is 0.
  double meanRally() const { return points ? static_cast<double>(rallyHits) / points : 0.0; }
};

// An empty list gives all zeros, which both writers can print as they are.
Totals Sum(const std::vector<MatchResult>& matches) {
  Totals t;
  for (const auto& m : matches) {
    (m.won ? t.won : t.lost) += 1;
    t.pointsWon += m.log.pointsWon;
    t.pointsLost += m.log.pointsLost;
    t.shots += m.log.playerShots;
    t.returns += m.log.opponentReturns;
    // The one figure that is a maximum; the others add up over the matches.
    t.longest = std::max(t.longest, m.log.longestRally);
    t.kill += m.log.killBalls;
    t.fire += m.log.fireBalls;
    t.rallyHits += m.log.totalRallyHits;
    t.points += m.log.points;
    t.powerupsSpawned += m.log.powerupsSpawned;
    t.powerupsCollected += m.log.powerupsCollected;
  }
  return t;
}
}  // namespace

// `index` counts from 0 and is printed from 1.
std::string SimSummary::MatchLine(size_t index, const MatchResult& r) {
  std::ostringstream s;
  s << "Match " << index + 1 << " · Tournament #" << r.tournament << " · " << RoundName(r.round) << ": "
    << (r.won ? "won " : "lost ") << r.score << " · shots " << r.log.playerShots
    << " · longest rally " << r.log.longestRally << " · kill balls " << r.log.killBalls << " · diamonds " << r.diamonds;
  return s.str();
}

// Besides the text line, MatchJson stores this name, and the report's win-rate chart skips names
// it doesn't list. Other values are numbered from 1, so 3 gives "round 4".
std::string SimSummary::RoundName(int round) {
  switch (round) {
    case 0: return "quarter-final";
    case 1: return "semi-final";
    case 2: return "final";
    default: return "round " + std::to_string(round + 1);
  }
}

// Number formats set on `out` stay in force for what follows, and after the return too. The skill
// is therefore printed before std::fixed is set, and each later fraction sets its own precision
// first.
void SimSummary::WriteText(std::ostream& out) const {
  const Totals t = Sum(matches);
  out << "Played " << matches.size() << " matches (seed " << seed << ", skill " << skill << "): won " << t.won
      << ", lost " << t.lost << "\n";
  out << "Points " << t.pointsWon << " - " << t.pointsLost << " · mean rally " << std::fixed << std::setprecision(2)
      << t.meanRally() << " hits · longest " << t.longest << " · kill balls " << t.kill << " · fire balls " << t.fire
      << "\n";
  out << "Diamonds " << diamonds << " · " << frames << " frames, " << std::setprecision(1) << gameSeconds
      << " game s";
  // The speed is game time over wall time: 120 game seconds in 4 wall seconds print as 30x. A wall
  // time of 0 prints 0x instead of dividing by it.
  if (!deterministic)
    out << " in " << std::setprecision(3) << wallSeconds << " wall s (" << std::setprecision(0)
        << (wallSeconds > 0 ? gameSeconds / wallSeconds : 0.0) << "x real time)";
  out << "\n";
  out << "Adverts: " << interstitialsShown << " interstitials shown, " << interstitialsFailed << " failed loads · "
      << analyticsEvents << " analytics events\n";
  out << "Tournaments won " << tournaments << " · bonus rounds " << bonusRounds << " (+" << bonusDiamonds
      << " diamonds) · characters bought " << charactersUnlocked << " · playing character " << player << "\n";
  if (stoppedEarly) out << "Stopped at the frame limit before all matches were played\n";
  // A direct start leaves `present` false, and then the whole start-up block is left out rather
  // than printed with empty values.
  if (startup.present) {
    out << "Start-up: " << (startup.entered ? "entered" : "not entered");
    if (!deterministic) out << " in " << std::setprecision(3) << startup.seconds << " s";
    out << " · node " << (startup.node.empty() ? "none (offline)" : startup.node)
        << " · downloaded " << startup.downloaded.size();
    for (const auto& name : startup.downloaded) out << " " << name;
    out << "\n";
    for (const auto& [name, reason] : startup.refused) out << "  refused " << name << ": " << reason << "\n";
  }
  out << "Content: " << content.source;
  // The code version decides for all three: when it is empty, no versions are printed.
  if (!content.codeVersion.empty())
    out << " · code " << content.codeVersion << ", database " << content.databaseVersion << ", resources "
        << content.resourceVersion;
  out << " · tuning " << (content.tuningChanged.empty() ? std::string("built-in") : content.tuningChanged.dump()) << "\n";
  for (const std::string& refused : content.tuningRefused) out << "  tuning skipped " << refused << "\n";
}

// dump() without an indent writes no line breaks, so the object takes exactly one line.
void SimSummary::WriteJson(std::ostream& out) const { out << ToJson().dump() << "\n"; }

// ordered_json keeps keys in the order they are set here, so moving a line changes the written
// text. The report and the comparison read by key, so a renamed key silently becomes a default
// there.
nlohmann::ordered_json SimSummary::ToJson() const {
  const Totals t = Sum(matches);
  nlohmann::ordered_json j;
  j["seed"] = seed;
  j["skill"] = skill;
  j["matches"] = matches.size();
  j["won"] = t.won;
  j["lost"] = t.lost;
  j["points_won"] = t.pointsWon;
  j["points_lost"] = t.pointsLost;
  j["player_shots"] = t.shots;
  j["opponent_returns"] = t.returns;
  j["longest_rally"] = t.longest;
  j["mean_rally"] = t.meanRally();
  j["kill_balls"] = t.kill;
  j["fire_balls"] = t.fire;
  j["powerups_spawned"] = t.powerupsSpawned;
  j["powerups_collected"] = t.powerupsCollected;
  // Seats filled in the last match scene played.
  j["spectators"] = matches.empty() ? 0 : matches.back().log.spectators;
  j["diamonds"] = diamonds;
  j["tournaments"] = tournaments;
  j["bonus_rounds"] = bonusRounds;
  j["bonus_diamonds"] = bonusDiamonds;
  j["characters_unlocked"] = charactersUnlocked;
  j["characters_for_sale"] = charactersForSale;
  j["player"] = player;
  j["interstitials_shown"] = interstitialsShown;
  j["interstitials_failed"] = interstitialsFailed;
  j["analytics_events"] = analyticsEvents;
  j["frames"] = frames;
  j["game_seconds"] = gameSeconds;
  if (!deterministic) j["wall_seconds"] = wallSeconds;
  // Written only when true; a reader has to take a missing key as false.
  if (stoppedEarly) j["stopped_early"] = true;
  if (startup.present) {
    nlohmann::ordered_json refused = nlohmann::ordered_json::array();
    for (const auto& [name, reason] : startup.refused) refused.push_back({{"file", name}, {"reason", reason}});
    // Seconds are rounded to milliseconds: 1.23456 becomes 1235 / 1000, which is 1.235. The entry
    // is built with the others and erased again below for a deterministic run.
    j["startup"] = {{"entered", startup.entered},
                    {"node", startup.node},
                    {"downloaded", startup.downloaded},
                    {"refused", refused},
                    {"seconds", std::round(startup.seconds * 1000.0) / 1000.0}};
    if (deterministic) j["startup"].erase("seconds");
  }
  // Version strings are written even when empty; the report takes an empty "code" as packaged
  // content.
  j["content"] = {{"source", content.source},
                  {"versions", {{"code", content.codeVersion}, {"database", content.databaseVersion},
                                {"resources", content.resourceVersion}}},
                  {"tuning_keys", content.tuningKeys},
                  {"tuning_refused", content.tuningRefused},
                  {"tuning_changed", content.tuningChanged}};
  nlohmann::ordered_json perMatch = nlohmann::ordered_json::array();
  for (const MatchResult& m : matches) perMatch.push_back(MatchJson(m));
  j["per_match"] = std::move(perMatch);
  return j;
}

nlohmann::ordered_json SimSummary::MatchJson(const MatchResult& r) {
  nlohmann::ordered_json j;
  j["tournament"] = r.tournament;
  j["round"] = RoundName(r.round);
  j["won"] = r.won;
  j["score"] = r.score;
  j["player_shots"] = r.log.playerShots;
  j["opponent_returns"] = r.log.opponentReturns;
  j["longest_rally"] = r.log.longestRally;
  j["rally_hits"] = r.log.totalRallyHits;
  j["points"] = r.log.points;
  j["kill_balls"] = r.log.killBalls;
  j["fire_balls"] = r.log.fireBalls;
  j["diamonds"] = r.diamonds;
  j["diamonds_earned"] = r.diamondsEarned;
  j["diamonds_spent"] = r.diamondsSpent;
  j["bonus_diamonds"] = r.bonusDiamonds;
  j["seconds"] = r.seconds;
  nlohmann::ordered_json endings;
  // The position in `endings` is the numeric value of PointEnding, so the cast gives the key for
  // each count. Endings that never happened are written as 0.
  for (size_t i = 0; i < r.log.endings.size(); ++i)
    endings[PointEndingName(static_cast<game::PointEnding>(i))] = r.log.endings[i];
  j["point_endings"] = std::move(endings);
  nlohmann::ordered_json rallies = nlohmann::ordered_json::array();
  // rallyLengths is a histogram: the index is the number of hits, the value the number of points
  // that long. It is unrolled into one entry per point, so counts of 0, 2, 1 become 1, 1, 2. The
  // list is sorted by length and doesn't show the order of play.
  for (size_t hits = 0; hits < r.log.rallyLengths.size(); ++hits)
    for (int n = 0; n < r.log.rallyLengths[hits]; ++n) rallies.push_back(hits);
  j["rallies"] = std::move(rallies);
  return j;
}

// A new ending needs a case here and an entry in the report's kEndings and kEndingLabels, or it is
// missing from the chart and the CSV. There is no default case, so compilers that check switches
// over enums can point out a forgotten one; Count is only a bound and falls through to "unknown".
std::string SimSummary::PointEndingName(game::PointEnding ending) {
  switch (ending) {
    case game::PointEnding::OutOfReach: return "out_of_reach";
    case game::PointEnding::KillBall: return "kill_ball";
    case game::PointEnding::FireBall: return "fire_ball";
    case game::PointEnding::PlayerLate: return "player_late";
    case game::PointEnding::Net: return "net";
    case game::PointEnding::Out: return "out";
    case game::PointEnding::OpponentWinner: return "opponent_winner";
    case game::PointEnding::OpponentNet: return "opponent_net";
    case game::PointEnding::Count: break;
  }
  return "unknown";
}

}  // namespace app
