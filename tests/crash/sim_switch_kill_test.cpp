// An online `zeph sim` that moves a data folder from one published version to the next, killed
// with SIGKILL at a random moment (seeded): once the next start has opened the store (the
// installed set's recovery), the files in use are the old version's whole set or the new one's,
// never a mix and never a torn file; and the next `zeph sim` ends cleanly on the new version (or,
// when the new module does not load, back on the old one).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "framework/core/update/install_set.h"
#include "platform/io/hashes.h"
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

// True when every file of the set is the one its record names (module image, database, list and
// manifest by SHA-256): a set of one publication, whichever.
bool Whole(const Set& set) {
  const auto record = nlohmann::json::parse(set[0], nullptr, false);
  if (!record.is_object()) return false;
  const std::string prefix = ReadFile(fs::path(ZEPH_SOURCE_DIR) / "content/builtin/Faker/faker");
  if (set[1].size() < prefix.size()) return false;
  const std::string hashes[] = {platform::Sha256Hex(set[1].substr(prefix.size())), platform::Sha256Hex(set[2]),
                                platform::Sha256Hex(set[3]), platform::Sha256Hex(set[4])};
  const char* keys[] = {"CodeSha256", "DBSha256", "ResListSha256", "ManifestSha256"};
  for (size_t i = 0; i < 4; ++i)
    if (record.value(keys[i], std::string()) != hashes[i]) return false;
  return true;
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

  // A data folder on version 1, then version 2 published (a new module with `moduleTail` added,
  // a new database and a new resource version); kills of the run that moves a copy of the folder
  // to version 2. After each kill the set in use must be version 1's or one whole set of version 2,
  // and the next run must end cleanly on the set `finalSet` picks (given version 1's and that of a
  // whole run).
  void KillTheMoveToVersionTwo(const std::string& moduleTail, const std::function<Set(const Set&, const Set&)>& finalSet) {
    const fs::path base = dir_.path() / "base";
    ASSERT_EQ(RunToEnd(base), 0) << ReadFile(errFile());
    const Set v1 = InUse(base);
    ASSERT_TRUE(Whole(v1));

    std::ofstream(content() / "module/hotfix.lua", std::ios::app) << moduleTail;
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
    const Set expected = finalSet(v1, InUse(reference));

    int old = 0, fresh = 0;
    const int kills = KillAtRandomMoments(
        60, runUs, [&](const fs::path& data) { fs::copy(base, data, fs::copy_options::recursive); },
        [&](const fs::path& data, const std::string& where) {
          const Set seen = InUse(data);
          EXPECT_TRUE(seen == v1 || (seen[0] != v1[0] && Whole(seen))) << where << "a mixed or torn set is in use";
          (seen == v1 ? old : fresh) += 1;
          ASSERT_EQ(RunToEnd(data), 0) << where << "the next run failed: " << ReadFile(errFile());
          EXPECT_EQ(InUse(data), expected) << where << "the next run did not end on the expected set";
        });
    std::cout << kills << " kills: " << old << " left version 1 in use, " << fresh << " version 2 (seed "
              << crashtest::Seed() << ")\n";
  }
};

TEST_F(SimSwitchKillTest, AKilledSwitchLeavesTheOldSetOrTheNewOneWholeAndTheNextRunEndsCleanly) {
  KillTheMoveToVersionTwo("\n-- version 2\n", [](const Set& v1, const Set& v2) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(v2[i], v1[i]) << framework::InstallSet::Names()[i];
    EXPECT_TRUE(Whole(v2));
    return v2;
  });
}

// Version 2's module does not load: a run goes back to version 1's whole set, and a kill at any
// moment of the move there and back leaves one whole set, from which the next run ends on version 1.
TEST_F(SimSwitchKillTest, AKilledRollBackLeavesOneWholeSetAndTheNextRunEndsOnTheOldOne) {
  KillTheMoveToVersionTwo("\nerror('version 2 does not load')\n", [](const Set& v1, const Set& afterRun) {
    EXPECT_EQ(afterRun, v1) << "the failing version went back to version 1";
    return v1;
  });
}

}  // namespace
