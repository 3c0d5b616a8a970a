// `zeph update` against nginx over a publication of the test content folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/update_command.h"
#include "framework/core/update/install_set.h"
#include "platform/io/gzip.h"
#include "tests/app/publish/publish_fixture.h"
#include "framework/core/event/app_event.h"
#include "platform/io/timer_service.h"
#include "platform/main_thread_queue.h"
#include "tests/support/servers/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;

// Runs app::RunUpdate in-process against a real nginx that serves a publication made in a
// temporary folder, and judges it by exit code, the two captured streams and what lands in the
// data folder. SetUp publishes first and then starts the server; the tests afterwards change the
// served tree in place while nginx keeps running. The data folder lives through all runs of one
// test, so a later run meets what an earlier one installed. Each case therefore depends on the
// order of publish, run and tampering.
class UpdateCommand : public testing::Test {
 protected:
  void SetUp() override {
    platform::MainThreadQueue::ResetForTests();
    platform::TimerService::ResetForTests();
    framework::AppEvent::Reset();
    // The skip returns from SetUp and keeps the test body from running, so no test has to check
    // for nginx itself.
    if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    Publish(tmp.path() / "out");
    nginx = std::make_unique<testsupport::NginxServer>(tmp.path() / "out");
    ASSERT_TRUE(nginx->ok()) << nginx->error();
    options.remote = nginx->BaseUrl();
    options.dataDir = (tmp.path() / "data").string();
    options.timeoutSeconds = 60;
  }
  // Publishes the test content (as it stands in `content`) into `out`, valid for ten years.
  void Publish(const fs::path& out, const fs::path& key = {}, const std::string& published = "",
               int64_t validFor = 10ll * 365 * 24 * 3600) {
    tools::PublishOptions publish;
    publish.content = content;
    // The folder parameter hides the stream member of the same name inside this helper.
    publish.out = out;
    publish.key = key;
    publish.published = published;
    publish.validForSeconds = validFor;
    publish.builtin = fs::path(ZEPH_SOURCE_DIR) / "content" / "builtin";
    tools::PublishReport report;
    std::string error;
    // A failure here leaves only this helper; the caller carries on with its next statement.
    ASSERT_TRUE(tools::Publish(publish, report, error)) << error;
  }
  fs::path Root() const { return tmp.path() / "out/ZEPH/GameResourcesUpdate"; }
  int Run() {
    // Both streams are emptied first, so a check after a second run cannot match text left by the
    // first.
    out.str("");
    err.str("");
    return app::RunUpdate(options, out, err);
  }

  // Members are destroyed in reverse order, so the server goes before the folder it serves.
  testsupport::TempDir tmp;
  // Publish reads this member, so a test that needs altered content points it at a changed copy.
  fs::path content = fs::path(ZEPH_FIXTURES_DIR) / "update_content";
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

  // Same data folder and same publication: everything is already there, so the count drops from 4
  // to 0.
  ASSERT_EQ(Run(), 0) << err.str();
  EXPECT_NE(out.str().find("downloaded 0 bundles"), std::string::npos) << out.str();
}

TEST_F(UpdateCommand, ExitsNonZeroWhenTheListCannotBeHad) {
  // Only the list is taken away; the record stays, so the run gets past the record and fails one
  // stage later.
  fs::remove(tmp.path() / "out/ZEPH/GameResourcesUpdate/AssetBundles/r1/Windows/version.bytes");
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(err.str().find("the resource list could not be fetched or read"), std::string::npos) << err.str();

  options.remote = "http://127.0.0.1:1";
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(err.str().find("version record could not be fetched"), std::string::npos) << err.str();

  options.remote = "";
  EXPECT_EQ(Run(), 2);
}

// A hostile server in place of the publisher's: whatever it serves, nothing it names is stored
// unless the record passes the start-up's gate.
TEST_F(UpdateCommand, StoresNothingARecordThatFailsTheGateNames) {
  const fs::path key = fs::path(ZEPH_SOURCE_DIR) / "tests/fixtures/keys/test_publisher_b.pem";
  // Record and signature travel as a pair, since a record beside another's signature would be
  // refused as unsigned and hide the reason under test.
  auto copyRecord = [&](const fs::path& from, const std::string& name = "GameResVersion_1.dat") {
    fs::copy_file(from / "ZEPH/GameResourcesUpdate" / name, Root() / "GameResVersion_1.dat",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(from / "ZEPH/GameResourcesUpdate" / (name + ".sig"), Root() / "GameResVersion_1.dat.sig",
                  fs::copy_options::overwrite_existing);
  };
  struct Case {
    const char* name;
    std::function<void()> attack;
    // The reason expected after the file name in the refusal message, so a refusal on other
    // grounds still fails the case.
    const char* word;
  } cases[] = {
      {"its own record and list, the .sig answered 404",
       [&] {
         Publish(tmp.path() / "out", key);
         fs::remove(Root() / "GameResVersion_1.dat.sig");
       },
       "unsigned"},
      {"its own record and list signed with its own key", [&] { Publish(tmp.path() / "out", key); }, "unsigned"},
      {"a record that expired", [&] { Publish(tmp.path() / "out", {}, "2026-01-01T00:00:00Z", 3600); }, "expired"},
      {"a record for app version 2",
       [&] {
         // The same content published for main version 2, served under version 1's name.
         testsupport::TempDir other;
         fs::copy(content, other.path() / "c", fs::copy_options::recursive);
         std::string manifest;
         {
           std::ifstream in(other.path() / "c/publish.json");
           std::stringstream ss;
           ss << in.rdbuf();
           manifest = ss.str();
         }
         const std::string one = "\"GameMainVersion\": \"1\"";
         // The manifest must hold this exact text, spacing included: a failed find gives npos, and
         // replace then throws.
         manifest.replace(manifest.find(one), one.size(), "\"GameMainVersion\": \"2\"");
         // The temporary stream closes at the end of this statement, so the manifest is on disk
         // before Publish reads it.
         std::ofstream(other.path() / "c/publish.json") << manifest;
         const fs::path saved = content;
         content = other.path() / "c";
         Publish(other.path() / "out");
         content = saved;
         // Must happen before the lambda returns, while the other temporary folder still exists.
         copyRecord(other.path() / "out", "GameResVersion_2.dat");
       },
       "foreign"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty data folder and a fresh valid publication, so neither a
    // record taken earlier nor a signature removed by the previous case can decide the result.
    fs::remove_all(tmp.path() / "data");
    fs::remove_all(tmp.path() / "out");
    Publish(tmp.path() / "out");
    c.attack();
    EXPECT_EQ(Run(), 1) << out.str();
    EXPECT_NE(err.str().find(std::string("refused GameResVersion_1.dat: ") + c.word), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(tmp.path() / "data/AssetBundles")) << "nothing it names is stored";
    // An accepted run fetches this file too, so no successful run may come before this check in
    // the test.
    EXPECT_EQ(nginx->AccessLog().find("version.bytes"), std::string::npos) << "nor even fetched";
  }
}

// A rollback: once a device took a record, an older one (validly signed, not expired) is refused.
TEST_F(UpdateCommand, RefusesARecordOlderThanTheOneItTook) {
  const fs::path older = tmp.path() / "older";
  fs::copy(tmp.path() / "out", older, fs::copy_options::recursive);
  Publish(tmp.path() / "out", {}, "2026-01-02T00:00:00Z");  // a new publication: version 2
  ASSERT_EQ(Run(), 0) << err.str();
  // The tree is removed first because fs::copy without an overwrite option fails on files that
  // exist. The data folder is kept: the refusal depends on what the previous run left there.
  fs::remove_all(tmp.path() / "out");
  fs::copy(older, tmp.path() / "out", fs::copy_options::recursive);
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(err.str().find("refused GameResVersion_1.dat: older: record version 1 is below 2"), std::string::npos)
      << err.str();
}

// The command installs a version as the start-up does: record, module, database, list and
// manifest of one publication together, or nothing of it.
TEST_F(UpdateCommand, InstallsTheWholeVersionOrNothingOfIt) {
  ASSERT_EQ(Run(), 0) << err.str();
  const fs::path data = tmp.path() / "data";
  EXPECT_NE(out.str().find("fetched Hotfix.bytes"), std::string::npos) << out.str();
  EXPECT_EQ(publishtest::Read(data / "GameResVersion.dat"), publishtest::Read(Root() / "GameResVersion_1.dat"));
  EXPECT_TRUE(fs::exists(data / "wenli_c.webp"));
  EXPECT_TRUE(fs::exists(data / "wenli_b.dll"));

  // A new publication whose module is spoiled on the server: nothing of it goes in.
  std::vector<std::string> before;
  // Contents are gathered in the order of Names(), so the two vectors can be compared element by
  // element at the end.
  for (const auto& name : framework::InstallSet::Names()) before.push_back(publishtest::Read(data / name));
  // Edits go to a copy, which keeps the shared fixture folder unchanged for other tests.
  const fs::path copy = tmp.path() / "content";
  fs::copy(content, copy, fs::copy_options::recursive);
  content = copy;
  std::string manifest = publishtest::Read(content / "publish.json");
  for (const char* key : {"\"CodeVersion\": \"1\"", "\"DBVersion\": \"1\"", "\"ResVersion\": \"r1\""}) {
    std::string to = key;
    // Inserts before the closing quote, so "1" becomes "1b" and "r1" becomes "r1b"; the spoiled
    // module's path below relies on that 1b.
    to.insert(to.size() - 1, "b");
    manifest.replace(manifest.find(key), std::string(key).size(), to);
  }
  publishtest::Write(content / "publish.json", manifest);
  publishtest::Write(content / "database/game.sql",
                     publishtest::Read(content / "database/game.sql") + "\nCREATE TABLE second (id INTEGER);\n");
  Publish(tmp.path() / "out", {}, "2026-03-01T00:00:00Z");
  // Written after publishing, so the record still describes the real module. The replacement is
  // valid gzip, so unpacking alone cannot be what rejects it.
  publishtest::Write(Root() / "Code/1b/Hotfix.bytes", platform::GzipDeflate("return {}"));
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(err.str().find("refused Hotfix.bytes"), std::string::npos) << err.str();
  std::vector<std::string> after;
  for (const auto& name : framework::InstallSet::Names()) after.push_back(publishtest::Read(data / name));
  // Covers the record as well as the files it names: the earlier version must remain byte for
  // byte, with no file of the new one mixed in.
  EXPECT_EQ(after, before);
}

}  // namespace
