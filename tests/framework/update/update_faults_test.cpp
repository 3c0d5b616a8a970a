// What a broken or hostile server does to the update (cpp-httplib fault server): a short body, a
// wrong status, bytes that do not match their hash, a reset, a stall. The update never keeps a
// bad file, never crashes, and still ends its start download.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "framework/core/update/asset_bundle_res_update.h"
#include "framework/core/update/bundle_manifest.h"
#include "framework/core/update/bundle_store.h"
#include "framework/core/update/install_set.h"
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

// Runs AssetBundleResUpdate end to end over the real curl client, a local fault server and a
// temporary data folder, then judges it by its phase, its lastError() and the files on disk. A
// test publishes a list, a manifest and bundles with Serve() or Offer(), then Run() starts the
// update and pumps it to StartDone or Stopped. The server and the store belong to the fixture, so
// a second update within one test begins with what the first one stored. The SignedSet tests also
// hand over hashes and sizes of the list and the manifest, which must then change together or not
// at all.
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
    // Under 100 bytes a second over a one second window the client gives up. That covers both
    // Stall and Drip (2 bytes a second), which is why both expect the "slower than" error.
    settings.minBytesPerSecond = 100;
    settings.minRateWindowSeconds = 1.0;
    return std::make_unique<platform::CurlHttpClient>(settings);
  }
  std::string Root() const { return server.BaseUrl() + "/r"; }
  // The default status is the 500 that the WrongStatus cases look for in the error text. Serving a
  // path again replaces its answer, which the loops below rely on.
  void Serve(const std::string& file, std::string bytes, Fault fault = Fault::None, int status = 500) {
    server.Serve("/r/Windows/" + file, std::move(bytes), fault, status);
  }
  // Runs one update to its end; false when it neither finished nor stopped in time.
  bool Run(AssetBundleResUpdate& update, SignedResources signedResources = {}) {
    update.Init();
    update.UpdateGameResources(Root(), std::move(signedResources));
    // The transfers go on after UpdateGameResources() returns, so the end has to be pumped for.
    // Stopped counts as an end too; callers read phase() to tell the two apart.
    return updatetest::PumpUntil([&] {
      return update.phase() == AssetBundleResUpdate::Phase::StartDone ||
             update.phase() == AssetBundleResUpdate::Phase::Stopped;
    });
  }
  std::vector<std::string> StoredFiles() const {
    std::vector<std::string> files;
    // With an error code a missing or unreadable folder ends the walk early instead of throwing,
    // and the caller's comparison then fails on the short list.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir.path(), ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) files.push_back(fs::relative(it->path(), dir.path()).string());
    // Directory order is unspecified, so the list is sorted before it is compared with a fixed
    // one.
    std::sort(files.begin(), files.end());
    return files;
  }

  testsupport::FaultServer server;
  testsupport::TempDir dir;
  // Built from dir.path(), so dir must stay declared above it.
  platform::WritableStore store{dir.path()};
};

// One of two start bundles goes wrong in a different way each round. The other one, the list and
// the manifest must still be stored, and the start event must still come exactly once.
TEST_F(UpdateFaults, BadBundleIsNeverStoredAndTheStartDownloadStillEnds) {
  const std::string good = std::string(40000, 'g');
  const std::string bad = std::string(60000, 'b');
  const auto goodEntry = updatetest::EntryFor("good", good, AssetPathType::persisent);
  // The entry describes the intact 60000 bytes, so a failure comes from what the server does and
  // not from the list.
  const auto badEntry = updatetest::EntryFor("bad", bad, AssetPathType::persisent);
  const std::string manifest = updatetest::BundleBytes({{"manifest.json", R"({"bundles": {}})"}});
  struct Case {
    Fault fault;
    std::string served;  // what the server holds for "bad"
    std::string why;     // in the error text
  };
  // The expected text shows which check caught the fault: the transfer, the MD5 of a body that
  // arrived, or the minimum rate. The last case serves 60005 bytes against a listed 60000 and
  // already fails as a download.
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
    // Without this the good bundle of the round before would still be there, and the check of the
    // stored files would say nothing about this round.
    ASSERT_TRUE(store.Delete("AssetBundles"));
    // The bad entry is listed ahead of the good one, so its failure must not end the downloads
    // that follow.
    Serve("version.bytes", platform::GzipDeflate(updatetest::ListJson({badEntry, goodEntry})));
    Serve("manifest.bytes", manifest);
    Serve(goodEntry.FileName(), good);
    Serve(badEntry.FileName(), c.served, c.fault);
    AssetBundleResUpdate update(store, nullptr, QuickClient);
    // The counter has to exist before the update runs, or it would miss the event.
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

TEST_F(UpdateFaults, BrokenListStopsTheUpdateWithItsErrorAndTheStartGoesOn) {
  // An empty list is a valid one, so each case fails through its fault or, in the last, through
  // the empty body.
  const std::string list = platform::GzipDeflate(updatetest::ListJson({}));
  const std::vector<std::tuple<Fault, std::string, std::string>> cases = {
      {Fault::WrongStatus, list, "Version文件下载失败 error code = 500"},
      {Fault::Truncate, list, "Version文件下载失败 error code = "},
      {Fault::Reset, list, "Version文件下载失败 error code = "},
      {Fault::WrongBytes, list, "Version文件解析失败"},  // a gzip member with a bad CRC
      {Fault::None, "", "Version文件下载失败"},
  };
  // No reset of the store is needed between rounds, since no case may write a list.
  for (const auto& [fault, bytes, error] : cases) {
    SCOPED_TRACE(error);
    Serve("version.bytes", bytes, fault);
    AssetBundleResUpdate update(store, nullptr, QuickClient);
    updatetest::EventCounter started(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
    frameworktest::ConsoleCapture log;
    ASSERT_TRUE(Run(update));
    // A failed list stops the update, where a failed bundle still reaches StartDone: without the
    // list there is nothing to download by.
    EXPECT_EQ(update.phase(), AssetBundleResUpdate::Phase::Stopped);
    EXPECT_EQ(started.count(), 1) << "the start goes on with what is stored";
    // Compared as a prefix, because the code after "=" for a cut or reset connection is left open
    // here.
    EXPECT_TRUE(update.lastError().starts_with(error)) << update.lastError();
    EXPECT_FALSE(store.Exists("AssetBundles/Windows/version.bytes"));
  }
}

// Without a signed record a bad manifest costs only itself: the old one stays byte for byte, the
// new bundle is kept and the update still reaches StartDone.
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

// What the signed record says of the list and the manifest binds both: the set in use changes only
// to a list and a manifest that match it, whole.
class SignedSet : public UpdateFaults {
 protected:
  // The list is hashed and measured as plain text, while the server sends it gzipped; the manifest
  // is hashed exactly as served. Passing the compressed list here would make each signed update
  // fail its check.
  static SignedResources Signed(const std::string& listText, const std::string& manifest) {
    SignedResources r(platform::Sha256Hex(listText));
    r.listSize = static_cast<int64_t>(listText.size());
    r.manifestSha256 = platform::Sha256Hex(manifest);
    r.manifestSize = static_cast<int64_t>(manifest.size());
    return r;
  }
  // Publishes a list of `entries` and `manifest` on the server; the list's text.
  std::string Offer(const std::vector<AssetBundleVersionItem>& entries, const std::string& manifest,
                    Fault manifestFault = Fault::None) {
    // The returned text is the uncompressed list, the form that both Signed() and StoredList()
    // work with.
    const std::string list = updatetest::ListJson(entries);
    Serve("version.bytes", platform::GzipDeflate(list));
    Serve("manifest.bytes", manifest, manifestFault);
    return list;
  }
  // A missing file reads as "", so a comparison with a real list fails instead of crashing.
  std::string StoredList() const { return store.ReadAll("AssetBundles/Windows/version.bytes").value_or(""); }
  std::string StoredManifest() const { return store.ReadAll("AssetBundles/Windows/manifest.bytes").value_or(""); }

  const std::string bundle = "start bundle";
  // Uses bundle in its initializer, so bundle must stay declared before it.
  const AssetBundleVersionItem entry = updatetest::EntryFor("start", bundle, AssetPathType::persisent);
  const std::string m1 = updatetest::BundleBytes({{"manifest.json", R"({"bundles": {"a": ["b"]}})"}});
  // Differs from m1 in one letter of the JSON, "c" for "b", so the texts are equally long and it
  // takes the hash to tell the two apart.
  const std::string m2 = updatetest::BundleBytes({{"manifest.json", R"({"bundles": {"a": ["c"]}})"}});
};

TEST_F(SignedSet, AManifestOtherThanTheSignedOneIsNeverStoredAndTheListStaysWithItsOwn) {
  Serve(entry.FileName(), bundle);
  // The first update puts list1 and m1 in use as the pair that the bad offers below must leave
  // alone. The block ends that update before another one works on the same store.
  const std::string list1 = Offer({entry}, m1);
  {
    AssetBundleResUpdate update(store, nullptr, QuickClient);
    ASSERT_TRUE(Run(update, Signed(list1, m1)));
    ASSERT_EQ(update.lastError(), "");
  }
  ASSERT_EQ(StoredManifest(), m1);
  const auto other = updatetest::EntryFor("other", "another start bundle", AssetPathType::persisent);
  Serve(other.FileName(), "another start bundle");
  struct Case {
    const char* name;
    Fault fault;
    std::string served;
    std::string why;
  };
  // In each case the record signs m2 while the server sends something else. Bytes of the right
  // length reach the SHA-256 check; a longer or a cut body fails as a download before it.
  const Case cases[] = {
      {"flipped bytes", Fault::WrongBytes, m2, "SHA-256"},
      {"another manifest", Fault::None, m1, "SHA-256"},
      {"longer", Fault::None, m2 + "x", "下载失败"},
      {"truncated", Fault::Truncate, m2, "下载失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list2 = Offer({entry, other}, c.served, c.fault);
    AssetBundleResUpdate update(store, nullptr, QuickClient);
    ASSERT_TRUE(Run(update, Signed(list2, m2)));
    EXPECT_EQ(update.phase(), AssetBundleResUpdate::Phase::StartDone);
    EXPECT_NE(update.lastError().find(c.why), std::string::npos) << update.lastError();
    EXPECT_EQ(StoredManifest(), m1);
    EXPECT_EQ(StoredList(), list1) << "the list went in without its manifest";
    // A fresh InstallSet looks at the same folder: a list left staged could be switched in later
    // without its manifest.
    EXPECT_FALSE(InstallSet(store).staged("AssetBundles/Windows/version.bytes"));
  }
}

TEST_F(SignedSet, ANewManifestIsFetchedEvenWhenNoStartFileIsMissing) {
  Serve(entry.FileName(), bundle);
  const std::string list1 = Offer({entry}, m1);
  {
    AssetBundleResUpdate update(store, nullptr, QuickClient);
    ASSERT_TRUE(Run(update, Signed(list1, m1)));
  }
  // A gameingLoad bundle is not a start file and the start bundle is already stored, so the
  // changed manifest hash is the one reason left to fetch anything at the start.
  const auto play = updatetest::EntryFor("play", "play bundle", AssetPathType::gameingLoad);
  const std::string list2 = Offer({entry, play}, m2);
  AssetBundleResUpdate update(store, nullptr, QuickClient);
  ASSERT_TRUE(Run(update, Signed(list2, m2)));
  EXPECT_EQ(update.lastError(), "");
  EXPECT_EQ(StoredManifest(), m2);
  EXPECT_EQ(StoredList(), list2);
  // One fetch for list1 and one for list2. The third start below must leave the count at 2,
  // because the stored manifest already matches the signed hash.
  EXPECT_EQ(server.Hits("/r/Windows/manifest.bytes"), 2);
  // And a third start with nothing new fetches neither the manifest nor any bundle again.
  AssetBundleResUpdate again(store, nullptr, QuickClient);
  ASSERT_TRUE(Run(again, Signed(list2, m2)));
  EXPECT_EQ(server.Hits("/r/Windows/manifest.bytes"), 2);
}

TEST_F(SignedSet, AManifestBombIsRefusedEvenWhenSigned) {
  // Builds a manifest naming n empty strings, for n = 3 {"bundles": {"a": ["","",""]}}. At three
  // bytes each, 20 million make about 60 MB of text and 1.5 million about 4.5 MB.
  auto strings = [](size_t n) {
    std::string text = R"({"bundles": {"a": [)";
    text.reserve(text.size() + 3 * n + 8);
    for (size_t i = 0; i < n; ++i) text += i ? ",\"\"" : "\"\"";
    return text + "]}}";
  };
  struct Case {
    const char* name;
    size_t strings;
    const char* why;
  };
  // 20 million texts in a small archive; and 1.5 million, inside the text cap but over the names'.
  const Case cases[] = {{"20 million texts", 20'000'000, "inflate"}, {"1.5 million texts", 1'500'000, "names"}};
  ResUpdateSettings caps;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bomb = updatetest::BundleBytes({{"manifest.json", strings(c.strings)}});
    // Such repetitive text packs very small, so a limit on the download size would not stop it;
    // the limits have to act while inflating and parsing.
    ASSERT_LT(bomb.size(), 200u * 1024) << "the archive is small";
    std::string why;
    EXPECT_FALSE(BundleManifest::FromBundle(bomb, caps, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    Serve(entry.FileName(), bundle);
    // The record is signed over the bomb itself, so hash and size match and the refusal can only
    // come from the manifest limits.
    const std::string list = Offer({entry}, bomb);
    AssetBundleResUpdate update(store, nullptr, QuickClient);
    ASSERT_TRUE(Run(update, Signed(list, bomb)));
    EXPECT_NE(update.lastError().find("manifest refused"), std::string::npos) << update.lastError();
    EXPECT_NE(StoredManifest(), bomb);
  }
}

// The store keeps the bundles of the set in use and of the previous one, and no more than its cap.
TEST_F(SignedSet, BundlesNoKeptListNamesAreCollectedAfterASwitch) {
  std::vector<AssetBundleVersionItem> versions;
  const auto shared = updatetest::EntryFor("shared", "shared bytes", AssetPathType::persisent);
  Serve(shared.FileName(), "shared bytes");
  for (const char* name : {"one", "two", "three"}) {
    const std::string bytes = std::string(name) + " bytes";
    const auto own = updatetest::EntryFor(name, bytes, AssetPathType::persisent);
    Serve(own.FileName(), bytes);
    versions.push_back(own);
    // The manifest stays m1 throughout, so each round switches only the list. After "three" the
    // set in use names shared and three, the previous one shared and two, and nothing kept names
    // one.
    const std::string list = Offer({shared, own}, m1);
    AssetBundleResUpdate update(store, nullptr, QuickClient);
    ASSERT_TRUE(Run(update, Signed(list, m1)));
    ASSERT_EQ(update.lastError(), "");
  }
  EXPECT_FALSE(store.Exists(AssetBundleResUpdate::GetFileLocalPath(versions[0]))) << "named by no kept list";
  EXPECT_TRUE(store.Exists(AssetBundleResUpdate::GetFileLocalPath(versions[1]))) << "the previous set's";
  EXPECT_TRUE(store.Exists(AssetBundleResUpdate::GetFileLocalPath(versions[2])));
  EXPECT_TRUE(store.Exists(AssetBundleResUpdate::GetFileLocalPath(shared)));
}

TEST_F(SignedSet, NoDownloadPassesTheStoreCap) {
  const std::string big(300 * 1024, 'b');
  std::vector<AssetBundleVersionItem> entries;
  for (const char* name : {"first", "second", "third"}) {
    // The name at the end gives each bundle its own bytes and hash.
    entries.push_back(updatetest::EntryFor(name, big + name, AssetPathType::persisent));
    Serve(entries.back().FileName(), big + name);
  }
  const std::string list = Offer(entries, m1);
  ResUpdateSettings settings;
  // The cap is 716800 bytes. Two bundles take 614411, and the third would bring the store to
  // 921616.
  settings.maxStoreBytes = 700 * 1024;
  AssetBundleResUpdate update(store, nullptr, QuickClient, platform::TimerService::Instance(), settings);
  ASSERT_TRUE(Run(update, Signed(list, m1)));
  EXPECT_NE(update.lastError().find("cap"), std::string::npos) << update.lastError();
  EXPECT_TRUE(store.Exists(AssetBundleResUpdate::GetFileLocalPath(entries[0])));
  EXPECT_TRUE(store.Exists(AssetBundleResUpdate::GetFileLocalPath(entries[1])));
  EXPECT_FALSE(store.Exists(AssetBundleResUpdate::GetFileLocalPath(entries[2])));
  // The third bundle is turned down by its listed size before any request goes out, not after its
  // download.
  EXPECT_EQ(server.Hits("/r/Windows/" + entries[2].FileName()), 0);
  EXPECT_LE(BundleStore(store).BytesUsed(), settings.maxStoreBytes);
}

}  // namespace
