// `zeph update` against nginx, killed with SIGKILL at a random moment (seeded) in a fresh data
// folder; after each kill no bundle under AssetBundles/ is torn (every file under a bundle's final
// name "{ItemName}${MD5}.dat" has that MD5, a stored list parses), and the next `zeph update` ends
// cleanly with every start bundle in place. Also the update on a full disk.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "framework/core/update/asset_bundle_version.h"
#include "platform/io/hashes.h"
#include "tests/crash/child_process.h"
#include "tests/crash/road_kill_fixture.h"
#include "tests/crash/scratch_mount.h"
#include "tests/support/servers/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Temporaries of interrupted writes seen under AssetBundles/ (they are never read).
int gTemporaries = 0;

// Bundle files under their final names (relative to AssetBundles/); fails the test for a torn one.
std::set<std::string> CheckBundles(const fs::path& data, const std::string& where) {
  std::set<std::string> bundles;
  const fs::path root = data / "AssetBundles";
  if (!fs::exists(root)) return bundles;
  static const std::regex finalName(R"(.*\$([0-9a-f]{32})\.dat)");
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    std::smatch m;
    if (std::regex_match(name, m, finalName)) {
      EXPECT_EQ(platform::Md5Hex(ReadFile(e.path())), m[1].str()) << where << "torn bundle " << e.path();
      bundles.insert(fs::relative(e.path(), root).string());
    } else if (name.find(".tmp.") != std::string::npos) {
      ++gTemporaries;
    } else if (name == "version.bytes") {
      std::string error;
      EXPECT_TRUE(framework::AssetBundleVersion::Parse(ReadFile(e.path()), &error))
          << where << "torn resource list " << e.path() << ": " << error;
    }
  }
  return bundles;
}

class UpdateKillTest : public crashtest::RoadKillFixture {
 protected:
  void SetUp() override {
    if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    Publish(fs::path(ZEPH_FIXTURES_DIR) / "update_content");
  }
  std::vector<std::string> Command(const fs::path& data) const override {
    return {ZEPH_APP, "update", "--remote", nginx_->BaseUrl(), "--data-dir", data.string(), "--timeout", "60"};
  }
};

TEST_F(UpdateKillTest, AKilledUpdateLeavesNoTornBundleAndTheNextOneEndsCleanly) {
  // A whole run first: how long one takes, and what it stores.
  const auto began = Clock::now();
  ASSERT_EQ(RunToEnd(dir_.path() / "reference"), 0) << ReadFile(errFile());
  const auto runUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count();
  const std::set<std::string> expected = CheckBundles(dir_.path() / "reference", "reference run: ");
  ASSERT_FALSE(expected.empty());

  int killedAt = 0;  // kills after the update had begun to store
  const int kills = KillAtRandomMoments(50, runUs, {}, [&](const fs::path& data, const std::string& where) {
    CheckBundles(data, where);
    killedAt += fs::exists(data / "AssetBundles") ? 1 : 0;
    ASSERT_EQ(RunToEnd(data), 0) << where << "the next update failed: " << ReadFile(errFile());
    EXPECT_EQ(CheckBundles(data, where + "after the next update: "), expected) << where;
  });
  std::cout << kills << " kills, " << killedAt << " of them after the update had begun to store; "
            << gTemporaries << " temporaries of interrupted writes seen (seed " << crashtest::Seed() << ")\n";
}

// A full disk under a stored update: the new resource version's bundles cannot all be written,
// the update ends without a crash, and the bundles and list stored before are still whole.
TEST_F(UpdateKillTest, AnUpdateOnAFullDiskKeepsWhatWasStored) {
  crashtest::ScratchMount disk;
  std::string why;
  const fs::path data = dir_.path() / "data";
  if (!disk.Mount(data, 2u << 20, why)) GTEST_SKIP() << why;
  ASSERT_EQ(RunToEnd(data), 0) << ReadFile(errFile());
  const auto stored = CheckBundles(data, "before: ");
  const std::string list = ReadFile(data / "AssetBundles/Windows/version.bytes");
  ASSERT_FALSE(list.empty());

  // A new resource version whose shared bundle is larger than the space left.
  const fs::path content = dir_.path() / "content";
  fs::copy(fs::path(ZEPH_FIXTURES_DIR) / "update_content", content, fs::copy_options::recursive);
  std::string publish = ReadFile(content / "publish.json");
  publish.replace(publish.find("\"r1\""), 4, "\"r2\"");
  publish.replace(publish.find("2026-01-01T00:00:00Z"), 20, "2026-02-01T00:00:00Z");
  std::ofstream(content / "publish.json") << publish;
  {
    std::ofstream big(content / "common/notes.txt", std::ios::binary);
    std::mt19937 noise(1);  // incompressible, so the bundle keeps its size
    for (int i = 0; i < (3 << 20) / 4; ++i) {
      const uint32_t v = noise();
      big.write(reinterpret_cast<const char*>(&v), 4);
    }
  }
  Publish(content);

  const int status = RunToEnd(data);
  EXPECT_TRUE(status == 0 || status == 1) << "exit " << status;
  const std::string err = ReadFile(errFile());
  EXPECT_NE(err.find(data.string()), std::string::npos) << "no error names the data folder: " << err;
  const auto after = CheckBundles(data, "after: ");
  for (const auto& bundle : stored) EXPECT_TRUE(after.count(bundle)) << bundle << " was lost";
}

}  // namespace
