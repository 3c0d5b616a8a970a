// An online `zeph sim` against a hostile server (the fault server serving the game's own
// publication, the resource list answered 500): the start-up enters with what is stored and
// packaged at once and names what failed.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/headless_runner.h"
#include "tests/support/servers/fault_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SimRoadFailure, AFailedResourceListEntersWithStoredContentAndSaysSo) {
  testsupport::TempDir dir;
  tools::PublishOptions publish;
  publish.content = fs::path(ZEPH_SOURCE_DIR) / "content/remote";
  publish.out = dir.path() / "pub";
  publish.builtin = fs::path(ZEPH_SOURCE_DIR) / "content/builtin";
  tools::PublishReport report;
  std::string error;
  ASSERT_TRUE(tools::Publish(publish, report, error)) << error;

  testsupport::FaultServer server;
  ASSERT_TRUE(server.ok());
  for (const auto& e : fs::recursive_directory_iterator(publish.out)) {
    if (!e.is_regular_file()) continue;
    const std::string path = "/" + fs::relative(e.path(), publish.out).string();
    const bool list = path.ends_with("/Windows/version.bytes");
    server.Serve(path, ReadFile(e.path()), list ? testsupport::Fault::WrongStatus : testsupport::Fault::None);
  }

  app::SimOptions o;
  o.matches = 1;
  o.json = true;
  o.dataDir = (dir.path() / "data").string();
  o.remote = server.BaseUrl();
  std::ostringstream out;
  ASSERT_EQ(app::RunHeadless(o, out), 0);
  const auto j = nlohmann::json::parse(out.str(), nullptr, false);
  ASSERT_TRUE(j.contains("startup")) << out.str();
  const auto& s = j["startup"];
  EXPECT_TRUE(s["entered"].get<bool>());
  // The headless run spins frames while it waits for a transfer, so its game seconds run ahead of
  // the clock; a start-up left waiting would give up only after 36 000 frames (600 s).
  EXPECT_LT(s["seconds"].get<double>(), 60.0);
  EXPECT_NE(s["refused"].dump().find("version.bytes"), std::string::npos) << s.dump();
}

}  // namespace
