// What a broken or hostile server does to the update (cpp-httplib fault server): a short body, a
// wrong status, bytes that do not match their hash, a reset, a stall. The update never keeps a
// bad file, never crashes, and still ends its start download.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "framework/core/update/asset_bundle_res_update.h"
#include "platform/io/curl_http_client.h"
#include "platform/io/gzip.h"
#include "platform/io/writable_store.h"
#include "tests/framework/console_capture.h"
#include "tests/framework/update/update_test_env.h"
#include "tests/support/servers/fault_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace framework;
using testsupport::Fault;

class UpdateFaults : public updatetest::CleanState {
 protected:
  void SetUp() override {
    CleanState::SetUp();
    ASSERT_TRUE(server.ok());
  }

  // Clients that give up on a stalled or dripping body after a second, not ten.
  static std::unique_ptr<platform::IHttpClient> QuickClient() {
    platform::HttpSettings settings;
    settings.connectTimeoutMs = 2000;
    settings.minBytesPerSecond = 100;
    settings.minRateWindowSeconds = 1.0;
    return std::make_unique<platform::CurlHttpClient>(settings);
  }
  std::string Root() const { return server.BaseUrl() + "/r"; }
  void Serve(const std::string& file, std::string bytes, Fault fault = Fault::None, int status = 500) {
    server.Serve("/r/Windows/" + file, std::move(bytes), fault, status);
  }
  // Runs one update to its end; false when it neither finished nor stopped in time.
  bool Run(AssetBundleResUpdate& update) {
    update.Init();
    update.UpdateGameResources(Root());
    return updatetest::PumpUntil([&] {
      return update.phase() == AssetBundleResUpdate::Phase::StartDone ||
             update.phase() == AssetBundleResUpdate::Phase::Stopped;
    });
  }
  std::vector<std::string> StoredFiles() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir.path(), ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) files.push_back(fs::relative(it->path(), dir.path()).string());
    std::sort(files.begin(), files.end());
    return files;
  }

  testsupport::FaultServer server;
  testsupport::TempDir dir;
  platform::WritableStore store{dir.path()};
};

TEST_F(UpdateFaults, BadBundleIsNeverStoredAndTheStartDownloadStillEnds) {
  const std::string good = std::string(40000, 'g');
  const std::string bad = std::string(60000, 'b');
  const auto goodEntry = updatetest::EntryFor("good", good, AssetPathType::persisent);
  const auto badEntry = updatetest::EntryFor("bad", bad, AssetPathType::persisent);
  const std::string manifest = updatetest::BundleBytes({{"manifest.json", R"({"bundles": {}})"}});
  struct Case {
    Fault fault;
    std::string served;  // what the server holds for "bad"
    std::string why;     // in the error text
  };
  const std::vector<Case> cases = {
      {Fault::Truncate, bad, "下载失败["},
      {Fault::WrongStatus, bad, "下载失败[500]"},
      {Fault::WrongBytes, bad, "MD5"},
      {Fault::Reset, bad, "下载失败["},
      {Fault::Stall, bad, "slower than"},
      {Fault::Drip, bad, "slower than"},  // 2 bytes a second never holds the start-up
      {Fault::None, bad + "extra", "下载失败["},  // longer than its listed size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    ASSERT_TRUE(store.Delete("AssetBundles"));
    Serve("version.bytes", platform::GzipDeflate(updatetest::ListJson({badEntry, goodEntry})));
    Serve("manifest.bytes", manifest);
    Serve(goodEntry.FileName(), good);
    Serve(badEntry.FileName(), c.served, c.fault);
    AssetBundleResUpdate update(store, nullptr, QuickClient);
    updatetest::EventCounter started(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
    ASSERT_TRUE(Run(update));
    EXPECT_EQ(update.phase(), AssetBundleResUpdate::Phase::StartDone);
    EXPECT_EQ(started.count(), 1);
    EXPECT_NE(update.lastError().find(badEntry.FileName()), std::string::npos) << update.lastError();
    EXPECT_NE(update.lastError().find(c.why), std::string::npos) << update.lastError();
    // Only whole, checked files, and no temporary ones left behind.
    EXPECT_EQ(StoredFiles(), (std::vector<std::string>{"AssetBundles/Windows/" + goodEntry.FileName(),
                                                        "AssetBundles/Windows/manifest.bytes",
                                                        "AssetBundles/Windows/version.bytes"}));
    EXPECT_EQ(updatetest::ReadFile(store.FullPath(AssetBundleResUpdate::GetFileLocalPath(goodEntry))), good);
  }
}

TEST_F(UpdateFaults, BrokenListStopsTheUpdateWithItsError) {
  const std::string list = platform::GzipDeflate(updatetest::ListJson({}));
  const std::vector<std::tuple<Fault, std::string, std::string>> cases = {
      {Fault::WrongStatus, list, "Version文件下载失败 error code = 500"},
      {Fault::Truncate, list, "Version文件下载失败 error code = "},
      {Fault::Reset, list, "Version文件下载失败 error code = "},
      {Fault::WrongBytes, list, "Version文件解析失败"},  // a gzip member with a bad CRC
      {Fault::None, "", "Version文件下载失败"},
  };
  for (const auto& [fault, bytes, error] : cases) {
    SCOPED_TRACE(error);
    Serve("version.bytes", bytes, fault);
    AssetBundleResUpdate update(store, nullptr, QuickClient);
    updatetest::EventCounter started(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
    frameworktest::ConsoleCapture log;
    ASSERT_TRUE(Run(update));
    EXPECT_EQ(update.phase(), AssetBundleResUpdate::Phase::Stopped);
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(update.lastError().starts_with(error)) << update.lastError();
    EXPECT_FALSE(store.Exists("AssetBundles/Windows/version.bytes"));
  }
}

TEST_F(UpdateFaults, BadManifestKeepsTheStoredOne) {
  const std::string good = "good bundle";
  const auto entry = updatetest::EntryFor("good", good, AssetPathType::persisent);
  const std::string stored = updatetest::BundleBytes({{"manifest.json", R"({"bundles": {"a": ["b"]}})"}});
  ASSERT_TRUE(store.Write("AssetBundles/Windows/manifest.bytes", stored));
  Serve("version.bytes", platform::GzipDeflate(updatetest::ListJson({entry})));
  Serve("manifest.bytes", "this is not a zip archive");
  Serve(entry.FileName(), good);
  AssetBundleResUpdate update(store, nullptr, QuickClient);
  ASSERT_TRUE(Run(update));
  EXPECT_EQ(update.phase(), AssetBundleResUpdate::Phase::StartDone);
  EXPECT_NE(update.lastError().find("manifest"), std::string::npos);
  EXPECT_EQ(store.ReadAll("AssetBundles/Windows/manifest.bytes"), stored);
  EXPECT_TRUE(store.Exists(AssetBundleResUpdate::GetFileLocalPath(entry)));
}

}  // namespace
