// The bundle loader over small packaged and stored folders: which bundle a name maps to, loads
// (sync, async with waiting callbacks, dependencies first) and unloading.

#include <gtest/gtest.h>

#include "framework/core/resources/audio_service.h"
#include "framework/core/resources/resources_asset_bundle_loader.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "platform/io/gzip.h"
#include "platform/io/packaged_files.h"
#include "platform/io/writable_store.h"
#include "tests/framework/console_capture.h"
#include "tests/framework/update/update_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace framework;
using updatetest::BundleBytes;
using updatetest::EntryFor;

// A packaged folder and a data folder, each with its list and bundles.
class LoaderTest : public updatetest::CleanState {
 protected:
  // The two roots are laid out alike, with lists and bundles under AssetBundles/Windows. A bundle
  // may be listed in one root, in the other or in both.
  fs::path Packaged() const { return tmp.path() / "packaged"; }
  fs::path Data() const { return tmp.path() / "data"; }

  // Adds a bundle of `assets` to the packaged list or (with `present`) the stored one.
  AssetBundleVersionItem AddBundle(bool packaged, std::string name, std::vector<std::pair<std::string, std::string>> assets,
                                   bool present = true) {
    std::vector<std::string> paths;
    for (const auto& a : assets) paths.push_back(a.first);
    const std::string bytes = BundleBytes(assets);
    // The entry is made from the same bytes that are written below, so list and file agree. The
    // path type records which root the bundle belongs to.
    auto entry = EntryFor(std::move(name), bytes, packaged ? AssetPathType::streamAssets : AssetPathType::persisent,
                          paths);
    const fs::path root = packaged ? Packaged() : Data();
    // The entry joins the list even when the file is left out, which gives the state of an update
    // that is listed but not downloaded yet.
    if (present) updatetest::WriteFile(root / "AssetBundles/Windows" / entry.FileName(), bytes);
    (packaged ? packagedList : storedList).push_back(entry);
    return entry;
  }
  // The manifest is itself a bundle holding one manifest.json, not a plain JSON file, and it goes
  // to the data folder.
  void WriteManifest(const std::string& json) {
    updatetest::WriteFile(Data() / "AssetBundles/Windows/manifest.bytes", BundleBytes({{"manifest.json", json}}));
  }
  // Writes both lists and builds the maps.
  ResourcesAssetBundleLoader& Build() {
    // The packaged list is gzip-compressed while the stored list is plain JSON. The stored one is
    // written only if it has entries, so a test can put a damaged version.bytes there first and
    // Build leaves it alone.
    updatetest::WriteFile(Packaged() / "AssetBundles/Windows/local_version.bytes",
                          platform::GzipDeflate(updatetest::ListJson(packagedList)));
    if (!storedList.empty())
      updatetest::WriteFile(Data() / "AssetBundles/Windows/version.bytes", updatetest::ListJson(storedList));
    // The loader receives raw pointers to the store and the packaged files, so the fixture owns
    // both and must keep them alive as long as the loader.
    store = std::make_unique<platform::WritableStore>(Data());
    packaged = std::make_unique<platform::PackagedFiles>(Packaged());
    packaged->Index();
    loader = std::make_unique<ResourcesAssetBundleLoader>(store.get(), packaged.get());
    loader->Init();
    // Init alone maps no names; the loader builds its map when this event arrives. Without the
    // broadcast every load in these tests would answer null.
    AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
    return *loader;
  }
  static std::string TextOf(const std::shared_ptr<IResResponse>& r) {
    return r && r->Data() ? r->Data()->Text() : std::string("<none>");
  }
  void TearDown() override {
    // The loader goes first, while the files it points to still exist and before the base class
    // cleans up.
    loader.reset();
    CleanState::TearDown();
  }

  // Members are destroyed in reverse order, so the temporary folder outlasts everything that reads
  // from it.
  testsupport::TempDir tmp;
  std::vector<AssetBundleVersionItem> packagedList, storedList;
  std::unique_ptr<platform::WritableStore> store;
  std::unique_ptr<platform::PackagedFiles> packaged;
  std::unique_ptr<ResourcesAssetBundleLoader> loader;
};

TEST_F(LoaderTest, NameMapPrecedence) {
  AddBundle(true, "base", {{"a/hero.json", "packaged hero"}, {"a/villain.json", "packaged villain"},
                           {"a/song.ogg", "packaged song"}, {"a/readme.md", "not mapped"}, {"a/noext", "x"}});
  AddBundle(true, "later", {{"b/villain.json", "later villain"}});
  AddBundle(false, "update", {{"c/hero.json", "stored hero"}});
  AddBundle(false, "pending", {{"d/song.ogg", "stored song"}}, /*present=*/false);
  // The event is raised during Build, so the counter has to be listening before that call.
  updatetest::EventCounter complete(AssetBundleDefine::EVENT_UI_UPDATE_COMPOLETE);
  auto& l = Build();
  EXPECT_EQ(complete.count(), 1);
  EXPECT_EQ(TextOf(l.LoadAsset("hero")), "stored hero");         // stored list over packaged
  EXPECT_EQ(TextOf(l.LoadAsset("villain")), "later villain");    // later entry over earlier
  EXPECT_EQ(TextOf(l.LoadAsset("song")), "packaged song");       // stored file not there yet
  EXPECT_EQ(l.LoadAsset("readme"), nullptr);                     // extension not mapped
  EXPECT_EQ(l.LoadAsset("noext"), nullptr);
  EXPECT_EQ(l.LoadAsset(""), nullptr);
  // Hero, villain and song make three: a name found in several bundles counts once, and the .md
  // file and the file without extension don't count.
  EXPECT_EQ(l.assetCount(), 3u);
  auto hero = l.LoadAsset("hero");
  EXPECT_EQ(hero, l.LoadAsset("hero"));  // one response per name
  EXPECT_EQ(hero->SourceDataName(), "hero");
  EXPECT_EQ(hero->Data()->extension, ".json");
  EXPECT_EQ(l.LoadHotfixBytes("hero"), std::optional<std::string>("stored hero"));
  EXPECT_EQ(l.LoadHotfixBytes("song"), std::nullopt);  // not a text asset
}

TEST_F(LoaderTest, NothingIsMappedBeforeTheStartDownloadEnds) {
  AddBundle(true, "base", {{"a/hero.json", "h"}});
  updatetest::WriteFile(Packaged() / "AssetBundles/Windows/local_version.bytes",
                        platform::GzipDeflate(updatetest::ListJson(packagedList)));
  platform::PackagedFiles files(Packaged());
  files.Index();
  // Made by hand because Build broadcasts the event at once. The null store leaves the packaged
  // list as the only source of names.
  ResourcesAssetBundleLoader l(nullptr, &files);
  l.Init();
  // This early miss must not be remembered, since the same name has to load once the event has
  // come.
  EXPECT_EQ(l.LoadAsset("hero"), nullptr);
  AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
  EXPECT_EQ(TextOf(l.LoadAsset("hero")), "h");
}

TEST_F(LoaderTest, UnreadableListsAreReportedAndSkipped) {
  AddBundle(true, "base", {{"a/hero.json", "h"}});
  // No stored bundle is added in this test, so Build doesn't overwrite the damaged list. The
  // packaged names must still be mapped.
  updatetest::WriteFile(Data() / "AssetBundles/Windows/version.bytes", "{not a list");
  frameworktest::ConsoleCapture log;
  auto& l = Build();
  EXPECT_EQ(TextOf(l.LoadAsset("hero")), "h");
  bool reported = false;
  for (const auto& line : log.lines()) reported |= line.text == "[Error] ==> version文件反序列化失败";
  EXPECT_TRUE(reported);

  fs::remove(Packaged() / "AssetBundles/Windows/local_version.bytes");
  // With no packaged files given and the list removed from disk, neither source can supply it.
  // MappingRes is called directly, so no event is needed.
  ResourcesAssetBundleLoader bare(store.get(), nullptr);
  log.clear();
  bare.MappingRes();
  reported = false;
  // The message ends in a path that differs from run to run, so only its fixed start is compared.
  for (const auto& line : log.lines())
    reported |= line.text.starts_with("[Error] ==> 无法读取StreamingAsset中的文件配置 url : ");
  EXPECT_TRUE(reported);
}

TEST_F(LoaderTest, DependenciesLoadFirstAndOnce) {
  AddBundle(false, "shared", {{"s/common.bytes", "c"}});
  AddBundle(false, "mid", {{"m/mid.json", "m"}});
  AddBundle(false, "top", {{"t/top.json", "t"}});
  // Mid names top as its own dependency, which closes a cycle, and shared is wanted by both top
  // and mid.
  WriteManifest(R"({"bundles": {"top": ["mid", "shared"], "mid": ["shared", "top"], "shared": []}})");
  auto& l = Build();
  EXPECT_EQ(l.dependencies().size(), 2u);  // empty lists are not entered
  EXPECT_EQ(TextOf(l.LoadAsset("top")), "t");
  // Loading top needs mid and shared, and mid needs shared again. Three opens for three bundles
  // show that shared was opened once and that the way back to top was not followed.
  EXPECT_EQ(l.bundleOpens(), 3u);  // the cycle top → mid → top is cut
  EXPECT_EQ(TextOf(l.LoadAsset("mid")), "m");
  EXPECT_EQ(TextOf(l.LoadAsset("common")), "c");
  EXPECT_EQ(l.bundleOpens(), 3u);  // all cached
}

TEST_F(LoaderTest, AsyncLoadsShareOneResponseInCallOrder) {
  AddBundle(false, "dep", {{"d/dep.json", "d"}});
  AddBundle(false, "pair", {{"p/left.json", "L"}, {"p/right.json", "R"}});
  WriteManifest(R"({"bundles": {"pair": ["dep"]}})");
  auto& l = Build();
  std::vector<std::string> calls;
  std::vector<std::shared_ptr<IResResponse>> got;
  // Builds a callback that notes who was answered and with what. The name is copied because the
  // callback runs after this lambda has returned, while the two result lists are shared by
  // reference.
  auto record = [&](std::string who) {
    return [&, who](std::shared_ptr<IResResponse> r) {
      calls.push_back(who + "=" + TextOf(r));
      got.push_back(r);
    };
  };
  l.LoadAssetAsync("left", record("first"));
  l.LoadAssetAsync("left", record("second"));
  l.LoadAssetAsync("right", record("other name, same bundle"));
  l.LoadAssetAsync("nothing", record("unmapped"));
  EXPECT_TRUE(calls.empty());  // nothing answers inside the call
  updatetest::PumpFrames(1);
  // The unmapped name needs no bundle, so its null answer comes in the first frame, ahead of three
  // requests that were made earlier.
  EXPECT_EQ(calls, std::vector<std::string>{"unmapped=<none>"});
  EXPECT_EQ(l.bundleOpens(), 1u);  // one bundle file per frame: the dependency first
  updatetest::PumpFrames(1);
  EXPECT_EQ(l.bundleOpens(), 2u);
  // The whole sequence: frame one opens dep, frame two opens pair, and frame three answers the
  // three waiting callbacks in the order they were asked.
  updatetest::PumpFrames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"unmapped=<none>", "first=L", "second=L", "other name, same bundle=R"}));
  // Index 0 holds the null answer for the unmapped name, so 1 and 2 are the two requests for left;
  // they must share one response.
  EXPECT_EQ(got[1], got[2]);
  EXPECT_EQ(got[1], l.LoadAsset("left"));

  calls.clear();
  l.LoadAssetAsync("left", record("cached"));
  EXPECT_EQ(calls, std::vector<std::string>{"cached=L"});  // a cached response answers at once
}

TEST_F(LoaderTest, UnloadingDropsResponsesAndBundles) {
  AddBundle(false, "pair", {{"p/left.json", "L"}, {"p/hero.template", "template bytes"}});
  auto& l = Build();
  updatetest::EventCounter unloaded("unload_asset");
  auto left = l.LoadAsset("left");
  ASSERT_TRUE(left);
  const size_t bundles = l.cachedBundleCount();
  l.UnloadAsset("left");
  ASSERT_EQ(unloaded.count(), 1);
  ASSERT_TRUE(unloaded.payloads()[0].As<std::string>());
  EXPECT_EQ(*unloaded.payloads()[0].As<std::string>(), "left");
  EXPECT_EQ(l.cachedBundleCount(), bundles);  // the response went, the bundle stays
  auto again = l.LoadAsset("left");
  // The old response is still held by left, so its address can't be reused and differing pointers
  // prove a new object.
  EXPECT_NE(again, left);  // a fresh response after unloading
  EXPECT_EQ(l.bundleOpens(), 1u);

  // Releasing takes two steps: the first call drops the response, the second the bundle under it.
  // The next load must therefore open the file again, which takes the count from 1 to 2.
  l.UnloadAsset("left");
  l.UnloadAsset("left");  // only a bundle is cached under the name now: it is released
  EXPECT_EQ(l.cachedBundleCount(), 0u);
  EXPECT_EQ(TextOf(l.LoadAsset("left")), "L");
  EXPECT_EQ(l.bundleOpens(), 2u);

  auto hero = l.LoadAsset("hero");
  ASSERT_TRUE(hero);
  EXPECT_TRUE(hero->IsGamobject());
  frameworktest::ConsoleCapture log;
  EXPECT_FALSE(hero->Instantiate());  // templates are code-built; bytes make no object
  EXPECT_EQ(hero->ReferencesCount(), 0);
  // Stands in for an object still in use. Unloading then has to log a warning and also the error
  // that says the release was forced.
  hero->SetReferencesCount(1);
  l.UnloadAsset("hero");
  bool warned = false, forced = false;
  for (const auto& line : log.lines()) {
    warned |= line.text.starts_with("[Warning] ==> ");
    forced |= line.text == "[Error] ==> 当前有未被正确释放的对象, 强制卸载后可能会引起显示异常 = hero";
  }
  EXPECT_TRUE(warned);
  EXPECT_TRUE(forced);
  // Neither name has anything to release; the calls only have to return.
  l.UnloadAsset("");
  l.UnloadAsset("never loaded");
}

TEST_F(LoaderTest, HostileListEntriesAreNotMapped) {
  AddBundle(true, "base", {{"a/hero.json", "h"}});
  // Starts as a copy of a good entry, so only the name that climbs out of the folder and the asset
  // list set it apart. The good entry beside it must still load.
  auto evil = packagedList.back();
  evil.ItemName = "../../escape";
  evil.AssetsList = {"x/evil.json"};
  packagedList.push_back(evil);
  auto& l = Build();
  // An empty path is the answer for a name that isn't mapped.
  EXPECT_EQ(l.BundlePathOf("evil"), "");
  EXPECT_EQ(TextOf(l.LoadAsset("hero")), "h");
}

TEST_F(LoaderTest, ManagerForwardsAndStartsTheUpdateOnlyWithACallback) {
  AddBundle(true, "base", {{"a/hero.json", "h"}});
  updatetest::WriteFile(Packaged() / "AssetBundles/Windows/local_version.bytes",
                        platform::GzipDeflate(updatetest::ListJson(packagedList)));
  platform::WritableStore data(Data());
  platform::PackagedFiles files(Packaged());
  ResourcesConfig config;
  config.store = &data;
  config.packaged = &files;
  auto& manager = ResourcesMgrService::Instance();
  // Before it is configured the manager answers null, so early callers get a miss.
  EXPECT_EQ(manager.LoadAsset("hero"), nullptr);  // before Init
  manager.Configure(config);
  manager.Init();
  ASSERT_TRUE(manager.assetBundleResUpdate());
  // Without a callback the update must not begin, so the phase stays Idle. Names are still mapped
  // when the event is sent by hand below.
  manager.StartGameUpdateResources("http://127.0.0.1:9/none", nullptr);
  EXPECT_EQ(manager.assetBundleResUpdate()->phase(), AssetBundleResUpdate::Phase::Idle);
  AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
  EXPECT_EQ(TextOf(manager.LoadAsset("hero")), "h");
  EXPECT_EQ(manager.GetDatabasePath(), Data() / "database.dat");
}

// A bundle of the play download is found by name once the download has ended, and its sounds are
// what the audio service plays.
TEST_F(LoaderTest, ThePlayDownloadsBundlesAreMappedWhenItEndsAndTheirSoundsPlay) {
  AddBundle(true, "base", {{"a/hero.json", "h"}});
  const AssetBundleVersionItem sounds =
      AddBundle(false, "sounds", {{"s/point_won.wav", "RIFF won"}}, /*present=*/false);
  updatetest::WriteFile(Packaged() / "AssetBundles/Windows/local_version.bytes",
                        platform::GzipDeflate(updatetest::ListJson(packagedList)));
  updatetest::WriteFile(Data() / "AssetBundles/Windows/version.bytes", updatetest::ListJson(storedList));
  platform::WritableStore data(Data());
  platform::PackagedFiles files(Packaged());
  ResourcesConfig config;
  config.store = &data;
  config.packaged = &files;
  auto& manager = ResourcesMgrService::Instance();
  manager.Configure(config);
  manager.Init();
  AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
  AudioService& audio = AudioService::Instance();
  EXPECT_FALSE(audio.Clip("point_won"));
  EXPECT_FALSE(audio.Play("point_won"));
  EXPECT_FALSE(audio.Clip("hero")) << "a text is not a sound";

  // The play download stores the bundle and ends.
  updatetest::WriteFile(Data() / "AssetBundles/Windows" / sounds.FileName(), BundleBytes({{"s/point_won.wav", "RIFF won"}}));
  AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_UPDATESUCCESSONGAMING);
  EXPECT_EQ(audio.Clip("point_won"), std::optional<std::string>("RIFF won"));
  EXPECT_TRUE(audio.Play("point_won"));
  audio.SetVolume(3.0f);
  EXPECT_EQ(audio.volume(), 1.0f);
  AudioService::Requests r = audio.TakeRequests();
  EXPECT_EQ(r.play, std::vector<std::string>{"point_won"});
  EXPECT_FALSE(r.stopAll);
  audio.Play("point_won");
  audio.StopAll();
  r = audio.TakeRequests();
  EXPECT_TRUE(r.stopAll);
  EXPECT_TRUE(r.play.empty());
  EXPECT_TRUE(audio.TakeRequests().play.empty());
  AudioService::ResetForTests();
}

}  // namespace
