/*
 * Sets run summaries against baseline summaries figure by figure and keeps only the values that
 * differ.
 */
#include "app/sim_comparison.h"

namespace app {

const std::vector<std::string>& SimComparison::Figures() {
  static const std::vector<std::string> figures = {
      "won", "lost", "points_won", "points_lost", "player_shots", "opponent_returns", "longest_rally", "mean_rally",
      "kill_balls", "fire_balls", "powerups_spawned", "powerups_collected", "diamonds", "tournaments",
      "bonus_rounds", "bonus_diamonds", "characters_unlocked", "characters_for_sale", "interstitials_shown",
      "frames", "game_seconds"};
  return figures;
}

SimComparison::Json SimComparison::Differences(const std::vector<Json>& runs, const std::vector<Json>& baselines) {
  Json out = Json::array();
  // Pairs by position and stops at the shorter list.
  for (size_t i = 0; i < runs.size() && i < baselines.size(); ++i) {
    Json figures = Json::object();
    for (const std::string& name : Figures()) {
      // A figure missing on one side is null there and so counts as different; missing on both, it
      // is left out.
      const Json a = runs[i].value(name, Json()), b = baselines[i].value(name, Json());
      if (a != b) figures[name] = {{"run", a}, {"baseline", b}};
    }
    out.push_back({{"skill", runs[i].value("skill", 0.0)}, {"figures", std::move(figures)}});
  }
  return out;
}

}  // namespace app
