// An online `zeph sim` against nginx serving a publication whose record has expired on the
// device's clock (a freeze: the server keeps serving a stale record): the start-up refuses it,
// names it "expired" in startup.refused and in the log at error level, and plays the stored set.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/headless_runner.h"
#include "engine/core/console.h"
#include "platform/io/utc_time.h"
#include "tests/support/servers/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;

TEST(SimExpiredRecord, AnExpiredRecordIsRefusedAndNamedAndTheStoredSetPlays) {
  if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::NginxServer> server;
  auto publish = [&](const std::string& published, int64_t validFor) {
    tools::PublishOptions o;
    o.content = fs::path(ZEPH_SOURCE_DIR) / "content/remote";
    o.out = dir.path() / "pub";
    o.builtin = fs::path(ZEPH_SOURCE_DIR) / "content/builtin";
    o.published = published;
    o.validForSeconds = validFor;
    tools::PublishReport report;
    std::string error;
    ASSERT_TRUE(tools::Publish(o, report, error)) << error;
  };
  auto run = [&] {
    app::SimOptions o;
    o.matches = 1;
    o.json = true;
    o.dataDir = (dir.path() / "data").string();
    o.remote = server->BaseUrl();
    std::ostringstream out;
    EXPECT_EQ(app::RunHeadless(o, out), 0);
    return nlohmann::json::parse(out.str(), nullptr, false);
  };
  const std::time_t now = std::time(nullptr);
  publish(platform::UtcTime::Format(now - 3600), 24 * 3600);
  server = std::make_unique<testsupport::NginxServer>(dir.path() / "pub");
  ASSERT_TRUE(server->ok()) << server->error();
  const auto first = run();
  ASSERT_TRUE(first["startup"]["refused"].empty()) << first["startup"].dump();
  const auto record = fs::path("GameResVersion.dat");
  const std::string stored = [&] {
    std::ifstream in(dir.path() / "data" / record);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();

  // The next publication (a new version) was valid for an hour, two days ago.
  publish(platform::UtcTime::Format(now - 2 * 24 * 3600), 3600);
  std::string errors;
  auto previous = engine::Console::SetSink([&](engine::LogChannel channel, std::string_view text) {
    if (channel == engine::LogChannel::Error) errors += std::string(text) + "\n";
  });
  const auto second = run();
  engine::Console::SetSink(std::move(previous));
  const auto& s = second["startup"];
  EXPECT_TRUE(s["entered"].get<bool>()) << s.dump();
  ASSERT_FALSE(s["refused"].empty()) << s.dump();
  EXPECT_EQ(s["refused"][0]["file"], "GameResVersion_1.dat");
  EXPECT_TRUE(s["refused"][0]["reason"].get<std::string>().starts_with("expired: ")) << s.dump();
  EXPECT_NE(errors.find("refused GameResVersion_1.dat: expired: "), std::string::npos) << errors;
  std::ifstream in(dir.path() / "data" / record);
  std::stringstream after;
  after << in.rdbuf();
  EXPECT_EQ(after.str(), stored) << "the stored set stays in use";
}

}  // namespace
