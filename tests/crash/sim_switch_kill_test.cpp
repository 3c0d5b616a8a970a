// An online `zeph sim` that moves a data folder from one published version to the next, killed
// with SIGKILL at a random moment (seeded): once the next start has opened the store (the
// installed set's recovery), the files in use are the old version's whole set or the new one's,
// never a mix and never a torn file; and the next `zeph sim` ends cleanly on the new version.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "framework/core/update/install_set.h"
#include "platform/io/writable_store.h"
#include "tests/crash/road_kill_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Set = std::vector<std::string>;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadFile(file);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary) << text;
}

// The files of the set in use, as the next start sees them: after its recovery.
Set InUse(const fs::path& data) {
  platform::WritableStore store(data);
  framework::InstallSet(store).Recover();
  Set files;
  for (const auto& name : framework::InstallSet::Names()) files.push_back(ReadFile(data / name));
  return files;
}

class SimSwitchKillTest : public crashtest::RoadKillFixture {
 protected:
  void SetUp() override {
    if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    fs::copy(fs::path(ZEPH_SOURCE_DIR) / "content/remote", content(), fs::copy_options::recursive);
    Publish(content(), "2026-01-01T00:00:00Z");
  }
  std::vector<std::string> Command(const fs::path& data) const override {
    return {ZEPH_APP, "sim", "--matches", "1", "--frames", "30", "--remote", nginx_->BaseUrl(), "--data-dir", data.string()};
  }
  fs::path content() const { return dir_.path() / "content"; }
};

TEST_F(SimSwitchKillTest, AKilledSwitchLeavesTheOldSetOrTheNewOneWholeAndTheNextRunEndsCleanly) {
  // A data folder on version 1.
  const fs::path base = dir_.path() / "base";
  ASSERT_EQ(RunToEnd(base), 0) << ReadFile(errFile());
  const Set v1 = InUse(base);
  ASSERT_FALSE(v1[0].empty());

  // Version 2: a new module, database and resource version.
  const fs::path module = content() / "module/hotfix.lua";
  std::ofstream(module, std::ios::app) << "\n-- version 2\n";
  std::ofstream(content() / "database/game.sql", std::ios::app) << "\nCREATE TABLE version_two (id INTEGER);\n";
  for (const char* key : {"\"CodeVersion\": \"1.0.0\"", "\"DBVersion\": \"1.0.0\"", "\"ResVersion\": \"1.0.0\""}) {
    std::string to = key;
    to.replace(to.find("1.0.0"), 5, "2.0.0");
    Replace(content() / "publish.json", key, to);
  }
  Publish(content(), "2026-02-01T00:00:00Z");

  const fs::path reference = dir_.path() / "reference";
  fs::copy(base, reference, fs::copy_options::recursive);
  const auto began = Clock::now();
  ASSERT_EQ(RunToEnd(reference), 0) << ReadFile(errFile());
  const auto runUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count();
  const Set v2 = InUse(reference);
  for (size_t i = 0; i < 3; ++i) ASSERT_NE(v2[i], v1[i]) << framework::InstallSet::Names()[i];

  int old = 0, fresh = 0;
  const int kills = KillAtRandomMoments(
      60, runUs, [&](const fs::path& data) { fs::copy(base, data, fs::copy_options::recursive); },
      [&](const fs::path& data, const std::string& where) {
        const Set seen = InUse(data);
        EXPECT_TRUE(seen == v1 || seen == v2) << where << "a mixed or torn set is in use";
        (seen == v1 ? old : fresh) += 1;
        ASSERT_EQ(RunToEnd(data), 0) << where << "the next run failed: " << ReadFile(errFile());
        EXPECT_EQ(InUse(data), v2) << where << "the next run did not end on version 2";
      });
  std::cout << kills << " kills: " << old << " left version 1 in use, " << fresh << " version 2 (seed "
            << crashtest::Seed() << ")\n";
}

}  // namespace
