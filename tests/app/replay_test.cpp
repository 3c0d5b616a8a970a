// Replays: the recorded runs in tests/fixtures/replays are a regression set. A change that alters
// play makes them fail, naming the first frame that differs. After a change of play that is meant,
// record them again: zeph sim --matches 3 --seed S --skill P --record tests/fixtures/replays/FILE.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/headless_runner.h"
#include "app/replay.h"
#include "app/sim_summary.h"
#include "tests/support/temp_dir.h"

namespace {

const std::filesystem::path kReplays = std::filesystem::path(ZEPH_FIXTURES_DIR) / "replays";

// Plays `recorded` and returns how the run differs from it (empty: not at all).
std::string Replayed(const app::Replay& recorded) {
  app::Replay replayed;
  app::SimOptions o;
  o.seed = recorded.seed;
  o.skill = recorded.skill;
  o.matches = recorded.matches;
  o.frames = recorded.frames;
  o.direct = recorded.direct;
  o.json = true;
  o.progress = false;
  o.replay = &recorded;
  o.record = &replayed;
  app::SimSummary summary;
  std::ostringstream out;
  if (const int code = app::PlayHeadless(o, summary, out); code != 0) return "exit code " + std::to_string(code);
  return recorded.FirstDifference(replayed);
}

TEST(Replay, EveryRecordedRunReplaysToItsFramesScoresAndStoredKeys) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kReplays)) {
    app::Replay recorded;
    std::string error;
    ASSERT_TRUE(recorded.Load(entry.path().string(), error)) << error;
    EXPECT_EQ(Replayed(recorded), "") << entry.path().filename();
    ++files;
  }
  EXPECT_GE(files, 3);
}

TEST(Replay, APressMovedToTheOtherSideIsCaughtAtOrAfterItsFrame) {
  app::Replay recorded;
  std::string error;
  ASSERT_TRUE(recorded.Load((kReplays / "skill-0.8-seed-2.json").string(), error)) << error;
  // A rally shot well into the first match, sent to the other half of the court.
  app::Replay::Event* press = nullptr;
  int downs = 0;
  for (auto& e : recorded.events)
    if (e.kind == app::Replay::Kind::Down && ++downs == 10) {
      press = &e;
      break;
    }
  ASSERT_NE(press, nullptr);
  press->x = static_cast<float>(recorded.screenWidth) - press->x;
  const std::string difference = Replayed(recorded);
  ASSERT_EQ(difference.rfind("frame ", 0), 0u) << difference;
  EXPECT_GE(std::stoull(difference.substr(6)), press->frame) << difference;
}

TEST(Replay, ARecordingSurvivesItsFileAndABrokenFileIsRefused) {
  testsupport::TempDir dir;
  app::Replay recorded;
  std::string error;
  ASSERT_TRUE(recorded.Load((kReplays / "skill-0.3-seed-2.json").string(), error)) << error;
  const std::string copy = (dir.path() / "copy.json").string();
  ASSERT_TRUE(recorded.Save(copy, error)) << error;
  app::Replay again;
  ASSERT_TRUE(again.Load(copy, error)) << error;
  EXPECT_EQ(recorded.FirstDifference(again), "");
  EXPECT_EQ(again.events.size(), recorded.events.size());

  for (const char* text : {"", "[]", R"({"format": "zeph replay 1", "seed": 1})", R"({"format": "other"})"}) {
    const std::string bad = (dir.path() / "bad.json").string();
    std::ofstream(bad) << text;
    app::Replay r;
    EXPECT_FALSE(r.Load(bad, error)) << text;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
  }
}

}  // namespace
