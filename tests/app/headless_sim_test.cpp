// The headless simulation as `zeph sim` runs it: whole matches through the real scenes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/headless_runner.h"
#include "tests/support/temp_dir.h"

namespace {

std::string RunJson(const app::SimOptions& options) {
  std::ostringstream out;
  EXPECT_EQ(app::RunHeadless(options, out), 0);
  return out.str();
}

std::string WithoutWallTime(const std::string& json) {
  return std::regex_replace(json, std::regex("\"wall_seconds\":[^,}]*"), "");
}

TEST(HeadlessSim, SameSeedAndFolderGiveTheSameSummary) {
  app::SimOptions o;
  o.matches = 2;
  o.seed = 5;
  o.json = true;
  testsupport::TempDir a, b;
  o.dataDir = a.str();
  const std::string first = RunJson(o);
  o.dataDir = b.str();
  const std::string second = RunJson(o);
  EXPECT_EQ(WithoutWallTime(first), WithoutWallTime(second));

  const auto j = nlohmann::json::parse(first);
  for (const char* key : {"seed", "matches", "won", "lost", "points_won", "points_lost", "player_shots",
                          "opponent_returns", "longest_rally", "mean_rally", "kill_balls", "fire_balls", "diamonds",
                          "frames", "game_seconds", "wall_seconds", "interstitials_shown", "interstitials_failed",
                          "analytics_events"})
    EXPECT_TRUE(j.contains(key)) << key;
  EXPECT_EQ(j["matches"], 2);
  EXPECT_EQ(j["won"].get<int>() + j["lost"].get<int>(), 2);
  // Every match ends with one side on 3 or more.
  EXPECT_GE(j["points_won"].get<int>() + j["points_lost"].get<int>(), 6);
}

TEST(HeadlessSim, ReadableLinesPerMatch) {
  app::SimOptions o;
  o.matches = 2;
  o.seed = 3;
  std::ostringstream out;
  ASSERT_EQ(app::RunHeadless(o, out), 0);
  const std::string text = out.str();
  EXPECT_NE(text.find("Match 1 "), std::string::npos) << text;
  EXPECT_NE(text.find("Match 2 "), std::string::npos) << text;
  EXPECT_NE(text.find("Played 2 matches"), std::string::npos) << text;
}

TEST(HeadlessSim, BadSettingsStopTheRunWithAClearError) {
  testsupport::TempDir dir;
  {
    std::ofstream settings(dir.path() / "settings.json");
    settings << R"({"ads": {"applicationId": "x"}})";
  }
  app::SimOptions o;
  o.matches = 1;
  o.dataDir = dir.str();
  std::ostringstream out;
  EXPECT_NE(app::RunHeadless(o, out), 0);
}

}  // namespace
