// The whole update road against a real nginx over a root that the publisher built from the test
// content folder: what each launch fetches (read from nginx's access log), what it stores, and the
// name maps it ends with.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "framework/core/resources/resources_asset_bundle_loader.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "platform/io/curl_http_client.h"
#include "platform/io/packaged_files.h"
#include "platform/io/writable_store.h"
#include "tests/framework/console_capture.h"
#include "tests/framework/update/update_test_env.h"
#include "tests/support/servers/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;
using namespace framework;

// Publishes a copy of the fixture content, serves it with nginx and runs the update against it as
// the game would. Launch resets the manager and pumps frames until the update ends; the tests then
// compare the access log, the files under data and the event counters. The data folder outlives a
// Launch, so a second Launch in one test plays a later start of the game on what the first one
// stored. NewRequests moves a cursor, so a test calls it once to drop earlier traffic before the
// launch it measures.
struct Request {
  std::string connection;
  int status = 0;
  std::string path;
};

class UpdateRoad : public updatetest::CleanState {
 protected:
  void SetUp() override {
    CleanState::SetUp();
    if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    fs::copy(fs::path(ZEPH_FIXTURES_DIR) / "update_content", content, fs::copy_options::recursive);
    Publish();
    nginx = std::make_unique<testsupport::NginxServer>(out);
    ASSERT_TRUE(nginx->ok()) << nginx->error();
  }
  void TearDown() override {
    store.reset();
    CleanState::TearDown();
  }

  // Uses the same folders on each call, so a second call updates the root that nginx is already
  // serving. A failed assertion returns from this method alone; inside SetUp it also makes gtest
  // skip the test body.
  void Publish() {
    tools::PublishOptions options;
    options.content = content;
    options.out = out;
    options.packaged = packaged;
    options.builtin = fs::path(ZEPH_SOURCE_DIR) / "content" / "builtin";
    tools::PublishReport report;
    std::string error;
    ASSERT_TRUE(tools::Publish(options, report, error)) << error;
  }
  fs::path RemoteRoot() const { return out / "ZEPH" / "GameResourcesUpdate"; }
  std::string ResourceRoot() const { return nginx->BaseUrl() + "/ZEPH/GameResourcesUpdate/AssetBundles/r1"; }
  fs::path ServedBundles() const { return RemoteRoot() / "AssetBundles" / "r1" / "Windows"; }
  // The served file of a bundle as the published list names it.
  fs::path ServedBundle(const std::string& name) const {
    // Bundle file names change with their content, so the name is looked up in the gzipped list
    // that is served at this moment. An unreadable list or an unknown bundle gives an empty path
    // rather than a failure.
    auto text = platform::GzipInflate(updatetest::ReadFile(ServedBundles() / "version.bytes"), 1 << 20);
    auto list = text ? AssetBundleVersion::Parse(*text) : std::nullopt;
    if (list)
      for (const auto& item : list->AssetBundleVersionItems)
        if (item.ItemName == name) return ServedBundles() / item.FileName();
    return {};
  }
  std::string ListSha256() const {
    auto record = nlohmann::json::parse(updatetest::ReadFile(RemoteRoot() / "GameResVersion_1.dat"));
    return record.value("ResListSha256", "");
  }

  // Requests nginx logged since the last call.
  std::vector<Request> NewRequests() {
    std::vector<Request> requests;
    const std::string log = nginx->AccessLog();
    // substr throws when its start lies past the end, so the cursor is capped at the length of the
    // log; with nothing new the result is empty.
    std::istringstream lines(log.substr(std::min(logSeen, log.size())));
    logSeen = log.size();
    // Captures the first and third numbers and the path: 7 1 200 512 "GET /a/b HTTP/1.1" gives
    // connection 7, status 200 and path /a/b. Lines that do not fit, such as other methods, are
    // passed over.
    static const std::regex line(R"re((\d+) \d+ (\d+) \d+ "GET ([^ ]+) )re");
    std::string text;
    while (std::getline(lines, text)) {
      std::smatch m;
      if (std::regex_search(text, m, line)) requests.push_back({m[1], std::stoi(m[2]), m[3]});
    }
    return requests;
  }
  // A plain substring search: the $ in a part such as /common$ is a character of the served file
  // name, not a pattern anchor. The leading slash ties the match to the start of a path segment.
  static bool Fetched(const std::vector<Request>& requests, std::string_view part) {
    for (const auto& r : requests)
      if (r.path.find(part) != std::string::npos) return true;
    return false;
  }

  // One launch of the game: a fresh manager over the same data folder, updated until its maps are
  // built (or the update stops).
  bool Launch(std::optional<std::string> listSha = std::nullopt) {
    // The old manager was given plain pointers to store and packagedFiles, so it is reset before
    // they are replaced below. The data folder is left alone, which is what lets a launch find the
    // files of the one before.
    ResourcesMgrService::ResetForTests();
    AppEvent::Reset();
    store = std::make_unique<platform::WritableStore>(data);
    packagedFiles = std::make_unique<platform::PackagedFiles>(packaged);
    ResourcesConfig config;
    config.mode = AssetLoadType::Assetbundle;
    config.store = store.get();
    config.packaged = packagedFiles.get();
    ResourcesMgrService::Instance().Configure(config);
    ResourcesMgrService::Instance().Init();
    // The counters subscribe after the bus reset and before the update starts, so they count this
    // launch alone and miss no broadcast of it.
    mapsBuilt = std::make_unique<updatetest::EventCounter>(AssetBundleDefine::EVENT_UI_UPDATE_COMPOLETE);
    started = std::make_unique<updatetest::EventCounter>(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
    progress.clear();
    ResourcesMgrService::Instance().StartGameUpdateResources(
        ResourceRoot(), [this](const AssetBundleUpdateProgressInfo& info) { progress.push_back(info.Progress); },
        std::move(listSha));
    auto* update = ResourcesMgrService::Instance().assetBundleResUpdate();
    // True means that the update came to an end, not that it succeeded: a stopped update ends the
    // wait as well. False means PumpUntil ran into its 30 second limit. Tests that care which end
    // it was check the counters or the phase.
    return updatetest::PumpUntil([&] {
      return mapsBuilt->count() > 0 || update->phase() == AssetBundleResUpdate::Phase::Stopped;
    });
  }
  AssetBundleResUpdate& Update() { return *ResourcesMgrService::Instance().assetBundleResUpdate(); }
  ResourcesAssetBundleLoader& Loader() {
    return *static_cast<ResourcesAssetBundleLoader*>(ResourcesMgrService::Instance().resourcesLoad());
  }
  std::string TextOf(std::string_view name) {
    auto response = ResourcesMgrService::Instance().LoadAsset(name);
    return response && response->Data() ? response->Data()->Text() : std::string("<none>");
  }
  size_t StoredBundleCount() const {
    size_t n = 0;
    std::error_code ec;
    // With the error code a missing folder counts as zero instead of throwing. Counting .dat files
    // alone keeps a stored version.bytes out of the number.
    for (fs::directory_iterator it(data / "AssetBundles" / "Windows", ec), end; !ec && it != end; it.increment(ec))
      n += it->path().extension() == ".dat" ? 1 : 0;
    return n;
  }

  // Declared first because the paths below are initialised from it, and destroyed last, after the
  // server and the stores that use those paths.
  testsupport::TempDir tmp;
  fs::path content = tmp.path() / "content";
  fs::path out = tmp.path() / "out";
  fs::path packaged = tmp.path() / "packaged";
  fs::path data = tmp.path() / "data";
  std::unique_ptr<testsupport::NginxServer> nginx;
  std::unique_ptr<platform::WritableStore> store;
  std::unique_ptr<platform::PackagedFiles> packagedFiles;
  std::unique_ptr<updatetest::EventCounter> mapsBuilt, started;
  std::vector<float> progress;
  size_t logSeen = 0;
};

TEST_F(UpdateRoad, FirstLaunchFetchesTheStartFilesAndMapsEveryName) {
  ASSERT_TRUE(Launch(ListSha256()));
  EXPECT_EQ(started->count(), 1);
  auto requests = NewRequests();
  for (const char* name : {"version.bytes", "manifest.bytes", "/common$", "/icons$", "/desc_Loading$", "/res_Loading$"})
    EXPECT_TRUE(Fetched(requests, name)) << name;
  EXPECT_FALSE(Fetched(requests, "/lang$"));    // packaged
  EXPECT_FALSE(Fetched(requests, "/sounds$"));  // play file
  // The six are the list, the manifest and four bundles; with the six names found above, an exact
  // count rules out a repeated or extra fetch.
  EXPECT_EQ(requests.size(), 6u);
  for (const auto& r : requests) EXPECT_EQ(r.status, 200) << r.path;
  // The queue's requests run on no more connections than the client keeps.
  std::set<std::string> queueConnections;
  for (const auto& r : requests)
    if (r.path.find("version.bytes") == std::string::npos) queueConnections.insert(r.connection);
  EXPECT_LE(queueConnections.size(), static_cast<size_t>(platform::HttpSettings{}.connections));
  EXPECT_EQ(StoredBundleCount(), 4u);
  ASSERT_FALSE(progress.empty());
  // Progress ends at 0.95, not 1, so the end of an update has to be taken from the events or the
  // phase.
  EXPECT_FLOAT_EQ(progress.back(), 0.95f);

  // The stored list wins for a name that is in both lists; the rest come from the packaged one.
  EXPECT_EQ(TextOf("zh_cn"), "{\"hello\": \"from icons\"}\n");
  EXPECT_EQ(TextOf("en_us"), "{\"hello\": \"hello\"}\n");
  EXPECT_EQ(TextOf("icon_mapping"), "{\"keys\": [\"ball\"], \"values\": [\"icon_ball\"]}\n");
  EXPECT_EQ(TextOf("shared"), "shared bytes\n");
  EXPECT_EQ(TextOf("notes"), "<none>");  // ".txt" is not a mapped kind
  EXPECT_EQ(Loader().uiPackageCount(), 1u);
  ASSERT_TRUE(Loader().uiPackage("Loading"));
  EXPECT_NE(Loader().uiPackage("Loading")->DescBundle.find("desc_Loading$"), std::string::npos);
  EXPECT_NE(Loader().uiPackage("Loading")->ResBundle.find("res_Loading$"), std::string::npos);
  auto ui = ResourcesMgrService::Instance().LoadUIPackage("Loading");
  ASSERT_TRUE(ui);
  EXPECT_TRUE(ui->desc && ui->desc->Has("ui/Loading.bytes"));
  EXPECT_TRUE(ui->res && ui->res->Has("ui/Loading.png"));
  EXPECT_EQ(Loader().dependencies().at("icons"), std::vector<std::string>{"common"});
}

TEST_F(UpdateRoad, SecondLaunchFetchesOnlyTheList) {
  ASSERT_TRUE(Launch());
  NewRequests();
  ASSERT_TRUE(Launch());
  EXPECT_EQ(started->count(), 1);
  auto requests = NewRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].path.find("version.bytes"), std::string::npos);
  EXPECT_EQ(TextOf("zh_cn"), "{\"hello\": \"from icons\"}\n");
}

TEST_F(UpdateRoad, RepublishedBundleComesUnderItsNewNameAndTheOldFileStays) {
  ASSERT_TRUE(Launch());
  NewRequests();
  // Taken before publishing again, because ServedBundle reads the current list and would
  // afterwards give the new name.
  const std::string oldIcons = ServedBundle("icons").filename().string();
  updatetest::WriteFile(content / "icons" / "icon_mapping.json", "{\"keys\": [], \"values\": []}\n");
  Publish();
  const std::string newIcons = ServedBundle("icons").filename().string();
  ASSERT_NE(oldIcons, newIcons);

  ASSERT_TRUE(Launch());
  auto requests = NewRequests();
  EXPECT_TRUE(Fetched(requests, "/" + newIcons));
  EXPECT_FALSE(Fetched(requests, "/common$"));
  EXPECT_EQ(requests.size(), 3u);  // list, the changed bundle, manifest
  EXPECT_TRUE(fs::exists(data / "AssetBundles" / "Windows" / oldIcons));
  EXPECT_TRUE(fs::exists(data / "AssetBundles" / "Windows" / newIcons));
  EXPECT_EQ(TextOf("icon_mapping"), "{\"keys\": [], \"values\": []}\n");
}

TEST_F(UpdateRoad, FailedFileStillStartsTheGameAndComesAtTheNextLaunch) {
  const fs::path common = ServedBundle("common");
  const fs::path aside = tmp.path() / "aside.dat";
  // The published list still names the bundle while its file is gone, so nginx answers 404 for
  // this one bundle.
  fs::rename(common, aside);
  frameworktest::ConsoleCapture log;
  ASSERT_TRUE(Launch());
  EXPECT_EQ(started->count(), 1);
  EXPECT_EQ(mapsBuilt->count(), 1);
  bool reported = false;
  for (const auto& line : log.lines())
    reported |= line.text.find("[Error] ==> 游戏开始下载数据有失败信息 = ") != std::string::npos &&
                line.text.find(common.filename().string() + "下载失败[404]") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_FALSE(fs::exists(data / "AssetBundles" / "Windows" / common.filename()));
  EXPECT_EQ(StoredBundleCount(), 3u);
  EXPECT_EQ(TextOf("shared"), "<none>");
  NewRequests();

  fs::rename(aside, common);
  ASSERT_TRUE(Launch());
  auto requests = NewRequests();
  EXPECT_TRUE(Fetched(requests, "/common$"));
  // Three requests leave no room for the three bundles that were already stored: together with the
  // list and common they would make five.
  EXPECT_EQ(requests.size(), 3u);
  EXPECT_EQ(TextOf("shared"), "shared bytes\n");
}

TEST_F(UpdateRoad, ListThatDiffersFromTheRecordIsRefused) {
  std::string sha = ListSha256();
  ASSERT_EQ(sha.size(), 64u);
  // Changes one digit and keeps the length, so the hash is well formed but wrong: a leading 0
  // becomes 1, and a leading a becomes 0.
  sha[0] = sha[0] == '0' ? '1' : '0';
  ASSERT_TRUE(Launch(sha));
  EXPECT_EQ(Update().phase(), AssetBundleResUpdate::Phase::Stopped);
  EXPECT_EQ(started->count(), 1) << "the start goes on with what is stored";
  EXPECT_EQ(NewRequests().size(), 1u);
  EXPECT_EQ(StoredBundleCount(), 0u);
  EXPECT_FALSE(fs::exists(data / "AssetBundles" / "Windows" / "version.bytes"));
}

TEST_F(UpdateRoad, PlayDownloadFetchesPlayFilesAndAnnouncesEach) {
  ASSERT_TRUE(Launch());
  NewRequests();
  EXPECT_EQ(Update().downloadInfo().GetDownloadList(AssetPathType::gameingLoad).size(), 1u);
  const std::string sounds = ServedBundle("sounds").filename().string();
  updatetest::EventCounter done(AssetBundleDefine::EVENT_UPDATESUCCESSONGAMING);
  // The key holds the served file name, which depends on the content, so it is built from the
  // list. Both counters must exist before the download starts.
  updatetest::EventCounter arrived("abDownloadSuccess_AssetBundles/Windows/" + sounds);
  // A file is announced once it is stored under its final name, ready to be loaded.
  bool storedWhenAnnounced = false;
  auto onArrival = AppEvent::OnEvent("abDownloadSuccess_AssetBundles/Windows/" + sounds,
                                     MakeEventAction([&](const ObjectRef&) {
                                       storedWhenAnnounced = fs::exists(data / "AssetBundles" / "Windows" / sounds);
                                     }));
  std::vector<float> playProgress;
  ResourcesMgrService::Instance().GamingUpdateResources(
      [&](const AssetBundleUpdateProgressInfo& info) { playProgress.push_back(info.Progress); });
  ASSERT_TRUE(updatetest::PumpUntil([&] { return done.count() > 0; }));
  EXPECT_EQ(arrived.count(), 1);
  EXPECT_TRUE(storedWhenAnnounced);
  onArrival->Dispose();
  ASSERT_FALSE(playProgress.empty());
  EXPECT_FLOAT_EQ(playProgress.back(), 0.95f);  // counted from its own start
  auto requests = NewRequests();
  // One request means that the play download relies on the list from the launch and does not fetch
  // it again.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(Fetched(requests, "/" + sounds));
}

}  // namespace
