// A child writes preferences and is killed with SIGKILL at a random moment (seeded), again and
// again over the same store; after each kill the store opens as it is, not moved aside, and holds
// every value the child reported committed (or a later one of the same key, never a torn one), and
// the keys written in one transaction hold all of one step's change, never part of one.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/console.h"
#include "engine/store/player_prefs.h"
#include "tests/crash/child_process.h"
#include "tests/crash/prefs_steps.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using crashtest::ChildProcess;

// The last step the child reported for each key it writes.
struct Committed {
  std::map<long, long> slots, texts, floats;  // key index → step
  long pair = -1;
  long last = -1;

  void Add(long n) {
    slots[n % crashtest::kSlots] = n;
    if (n % 3 == 0) texts[n % crashtest::kTexts] = n;
    if (n % 5 == 0) floats[n % crashtest::kFloats] = n;
    if (n % 7 == 0) pair = n;
    last = std::max(last, n);
  }
};

// The steps in the child's output ("open", then one step a line).
std::vector<long> ReportedSteps(const std::string& output) {
  std::vector<long> steps;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line != "open" && !line.empty()) steps.push_back(std::stol(line));
  }
  return steps;
}

// Checks the store against what was reported; the highest step found in it.
long Check(const engine::PlayerPrefs& prefs, const Committed& committed, const std::string& where) {
  long highest = committed.last;
  for (long i = 0; i < crashtest::kSlots; ++i) {
    const std::string key = "slot" + std::to_string(i);
    const auto it = committed.slots.find(i);
    if (!prefs.HasKey(key)) {
      EXPECT_TRUE(it == committed.slots.end()) << where << key << " lost (step " << it->second << ")";
      continue;
    }
    const long v = prefs.GetInt(key, -1);
    EXPECT_EQ(v % crashtest::kSlots, i) << where << key << " holds " << v;
    if (it != committed.slots.end()) {
      EXPECT_GE(v, it->second) << where << key << " went back";
    }
    highest = std::max(highest, v);
  }
  for (const auto& [i, step] : committed.texts) {
    const std::string key = "text" + std::to_string(i);
    const std::string text = prefs.GetString(key, "(missing)");
    const long found = std::atol(text.c_str());
    EXPECT_GE(found, step) << where << key << " went back or is lost: " << text.substr(0, 40);
    EXPECT_EQ(text, crashtest::Text(found)) << where << key << " is torn";
  }
  for (const auto& [i, step] : committed.floats) {
    const std::string key = "float" + std::to_string(i);
    const float v = prefs.GetFloat(key, -1.0f);
    EXPECT_GE(v, static_cast<float>(step) + 0.5f) << where << key << " went back or is lost";
  }
  const long a = prefs.GetInt("pairA", -1), b = prefs.GetInt("pairB", -1);
  EXPECT_EQ(a, b) << where << "half a transaction";
  EXPECT_GE(a, committed.pair) << where << "a committed transaction went back or is lost";
  if (a >= 0) {
    EXPECT_EQ(prefs.GetString("pairText"), crashtest::Text(a)) << where << "half a transaction";
  }
  return highest;
}

TEST(PrefsKillTest, EveryCommittedValueSurvivesAKill) {
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "prefs.db";
  const unsigned seed = crashtest::Seed();
  const int kills = crashtest::KillCount(50);
  std::mt19937 random(seed);
  // How long the child takes to open the store on this machine, so that the kills fall on its
  // open, its first writes and later ones alike.
  long openUs = 0;
  {
    ChildProcess probe;
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(probe.Start({ZEPH_CRASH_PREFS_WRITER, (dir.path() / "probe.db").string(), "0"})) << probe.error();
    ASSERT_TRUE(probe.WaitForLine("open", std::chrono::seconds(30))) << "the writer did not open its store";
    openUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
  }
  std::uniform_int_distribution<long> delayUs(0, 2 * openUs + 25000);
  auto quiet = engine::Console::SetSink([](engine::LogChannel, std::string_view) {});
  Committed committed;
  long next = 0;
  int reportedTotal = 0;
  for (int k = 0; k < kills && !HasFailure(); ++k) {
    const long delay = delayUs(random);
    const std::string where =
        "kill " + std::to_string(k) + " after " + std::to_string(delay) + " us (seed " + std::to_string(seed) + "): ";
    ChildProcess child;
    ASSERT_TRUE(child.Start({ZEPH_CRASH_PREFS_WRITER, file.string(), std::to_string(next)}, dir.path() / "child.err"))
        << child.error();
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    child.Kill();
    for (long n : ReportedSteps(child.ReadRest())) {
      committed.Add(n);
      ++reportedTotal;
    }
    engine::PlayerPrefs prefs(file);
    ASSERT_TRUE(prefs.persistent()) << where << "the store does not open";
    for (const auto& entry : fs::directory_iterator(dir.path()))
      ASSERT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos)
          << where << "the store was moved aside as damaged";
    next = Check(prefs, committed, where) + 1;
  }
  engine::Console::SetSink(quiet);
  std::cout << kills << " kills, " << reportedTotal << " steps reported committed, the store at step " << next - 1
            << " (seed " << seed << ")\n";
  // The kills must have fallen among writes, not only before the first one.
  EXPECT_GT(reportedTotal, kills) << "the child reported " << reportedTotal << " steps over " << kills << " kills";
}

}  // namespace
