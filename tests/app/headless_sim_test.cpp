// The headless simulation as `zeph sim` runs it: whole matches through the real scenes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/headless_runner.h"
#include "engine/core/console.h"
#include "engine/store/player_prefs.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

// A non-zero exit code marks the test as failed but does not stop it; the text written so far is
// still returned.
std::string RunJson(const app::SimOptions& options) {
  std::ostringstream out;
  EXPECT_EQ(app::RunHeadless(options, out), 0);
  return out.str();
}

// Without the wall-clock figures: the run's, and the start-up's (the last member of "startup").
std::string WithoutWallTime(const std::string& json) {
  const std::string run = std::regex_replace(json, std::regex("\"wall_seconds\":[^,}]*"), "");
  return std::regex_replace(run, std::regex(",\"seconds\":[^,}]*\\}"), "}");
}

TEST(HeadlessSim, SameSeedAndFolderGiveTheSameSummary) {
  app::SimOptions o;
  o.matches = 2;
  o.seed = 5;
  o.json = true;
  // Two fresh folders, so the second run cannot start from progress the first one stored.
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
  // The two counts add up to the matches played, so no match ends undecided.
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
    // The inner scope closes the stream, which flushes the settings to disk before the run reads
    // them.
    std::ofstream settings(dir.path() / "settings.json");
    settings << R"({"ads": {"applicationId": "x"}})";
  }
  app::SimOptions o;
  o.matches = 1;
  o.dataDir = dir.str();
  std::ostringstream out;
  EXPECT_NE(app::RunHeadless(o, out), 0);
}

// Captures the error channel for the scope.
class ErrorLines {
 public:
  // The sink captures `this`, so the object must stay alive and in place while it is installed;
  // the destructor hands the console back to the previous sink.
  ErrorLines() {
    previous_ = engine::Console::SetSink([this](engine::LogChannel channel, std::string_view line) {
      if (channel == engine::LogChannel::Error) text_ += std::string(line) + "\n";
    });
  }
  ~ErrorLines() { engine::Console::SetSink(std::move(previous_)); }
  const std::string& text() const { return text_; }

 private:
  engine::Console::Sink previous_;
  std::string text_;
};

TEST(HeadlessSim, ADataFolderThatCannotBeOneIsAClearError) {
  testsupport::TempDir dir;
  // The temporary stream closes at the end of the statement, leaving a regular file where a folder
  // is expected.
  std::ofstream(dir.path() / "a file") << "x";
  // Three ways to fail: a regular file, a device, and a name of 300 characters, longer than the
  // 255 bytes common file systems allow.
  for (const std::string& folder : {(dir.path() / "a file").string(), std::string("/dev/null"),
                                   (dir.path() / std::string(300, 'n')).string()}) {
    SCOPED_TRACE(folder);
    app::SimOptions o;
    o.matches = 1;
    o.dataDir = folder;
    std::ostringstream out;
    // Created anew for each folder, so a message from an earlier one cannot satisfy the check.
    ErrorLines errors;
    EXPECT_EQ(app::RunHeadless(o, out), 1);
    EXPECT_NE(errors.text().find("data folder " + folder + ": "), std::string::npos) << errors.text();
    EXPECT_EQ(out.str().find("Played"), std::string::npos) << "nothing is reported as played";
  }
}

// A disk that fills up: before the store opens, or during the run. Either way the run says so and
// exits non-zero, and the progress stored before is still there, never moved aside.
TEST(HeadlessSim, AFullDiskIsReportedAndTheStoreIsKept) {
  struct Case {
    const char* name;
    rlim_t limit;
    const char* says;
  };
  // The store's shared index needs 32 KiB before anything opens; each commit adds 4 KiB to its log.
  for (const Case& c : {Case{"full before the store opens", 16 * 1024, "progress cannot be kept"},
                        Case{"full during the run", 48 * 1024, "was not all kept"}}) {
    // 16 KiB is less than the 32 KiB index, so the store cannot open; 48 KiB is more, so it opens
    // and the growing log meets the limit later.
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    {
      // Seeds earlier progress without any limit. The scope closes the store before the child
      // opens the same file.
      engine::PlayerPrefs prefs(dir.path() / "prefs.sqlite");
      prefs.SetInt("Tournament", 4);
      prefs.SetInt("Match", 12);
    }
    // Runs in a child process so that the limit does not bind the test itself, which must reopen
    // the store afterwards.
    const auto run = testsupport::RunChild({ZEPH_SIM_CHILD, dir.str(), "12", "2"}, c.limit);
    EXPECT_TRUE(run.exited && run.code == 1) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.sqlite.corrupt-1"));
    engine::PlayerPrefs prefs(dir.path() / "prefs.sqlite");
    EXPECT_TRUE(prefs.error().empty()) << prefs.error();
    // At least 4, not exactly 4, because the child may have stored some progress before the limit
    // struck.
    EXPECT_GE(prefs.GetInt("Tournament"), 4);
    // The three keys must agree, which a partly stored update would break. The seeded values fit
    // with a match number of 0: 12 = 3 * 4 + 0.
    EXPECT_EQ(prefs.GetInt("Match"), 3 * prefs.GetInt("Tournament") + prefs.GetInt("Tournament Match Number"));
  }
}

}  // namespace
