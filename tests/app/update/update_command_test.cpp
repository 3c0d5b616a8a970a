// `zeph update` against nginx over a publication of the test content folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/update_command.h"
#include "framework/core/event/app_event.h"
#include "platform/io/timer_service.h"
#include "platform/main_thread_queue.h"
#include "tests/support/servers/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;

class UpdateCommand : public testing::Test {
 protected:
  void SetUp() override {
    platform::MainThreadQueue::ResetMain();
    platform::TimerService::ResetMain();
    framework::AppEvent::Reset();
    if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    tools::PublishOptions publish;
    publish.content = fs::path(ZEPH_FIXTURES_DIR) / "update_content";
    publish.out = tmp.path() / "out";
    publish.builtin = fs::path(ZEPH_SOURCE_DIR) / "content" / "builtin";
    tools::PublishReport report;
    std::string error;
    ASSERT_TRUE(tools::Publish(publish, report, error)) << error;
    nginx = std::make_unique<testsupport::NginxServer>(publish.out);
    ASSERT_TRUE(nginx->ok()) << nginx->error();
    options.remote = nginx->BaseUrl();
    options.dataDir = (tmp.path() / "data").string();
    options.timeoutSeconds = 60;
  }
  int Run() {
    out.str("");
    err.str("");
    return app::RunUpdate(options, out, err);
  }

  testsupport::TempDir tmp;
  std::unique_ptr<testsupport::NginxServer> nginx;
  app::UpdateOptions options;
  std::ostringstream out, err;
};

TEST_F(UpdateCommand, FetchesTheStartFilesAndPrintsTheMapCounts) {
  ASSERT_EQ(Run(), 0) << err.str();
  const std::string first = out.str();
  EXPECT_NE(first.find("resource version r1"), std::string::npos) << first;
  EXPECT_NE(first.find("fetched AssetBundles/Windows/icons$"), std::string::npos) << first;
  EXPECT_NE(first.find("downloaded 4 bundles"), std::string::npos) << first;
  EXPECT_NE(first.find(" UI packages\n"), std::string::npos) << first;
  EXPECT_TRUE(fs::exists(tmp.path() / "data/AssetBundles/Windows/version.bytes"));

  ASSERT_EQ(Run(), 0) << err.str();
  EXPECT_NE(out.str().find("downloaded 0 bundles"), std::string::npos) << out.str();
}

TEST_F(UpdateCommand, ExitsNonZeroWhenTheListCannotBeHad) {
  fs::remove(tmp.path() / "out/ZEPH/GameResourcesUpdate/AssetBundles/r1/Windows/version.bytes");
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(err.str().find("the resource list could not be fetched or read"), std::string::npos) << err.str();

  options.remote = "http://127.0.0.1:1";
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(err.str().find("version record could not be fetched"), std::string::npos) << err.str();

  options.remote = "";
  EXPECT_EQ(Run(), 2);
}

}  // namespace
