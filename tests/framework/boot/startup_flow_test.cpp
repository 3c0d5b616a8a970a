// The start-up flow against nginx on loopback, over roots built by the publisher.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

#include "engine/anim/audio_source.h"
#include "framework/boot/hotfix/dll_helper.h"
#include "framework/boot/trust_root.h"
#include "framework/core/frame_define.h"
#include "platform/io/ed25519.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "platform/uikit/ui_system.h"
#include "tests/framework/boot/boot_rig.h"
#include "tests/framework/console_capture.h"
#include "tests/support/servers/nginx_server.h"

namespace {

using boottest::BootFolders;
using boottest::Launch;
using framework::FrameDefine;

// Every test gets its own freshly published folders and its own nginx over them. A test arranges
// the folders or the settings, runs one or more Launch objects against the server's address, then
// judges the launch report, the files in the data folder and the server's access log. The server
// is declared after the folders, so it is destroyed before the tree it serves.
class StartupFlow : public testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT here keeps the test body from running, which is why the tests use
    // `server` without checking it.
    if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps)";
    folders.Publish();
    server = std::make_unique<testsupport::NginxServer>(folders.pub());
    ASSERT_TRUE(server->ok()) << server->error();
  }

  // Requests for paths ending in `suffix` so far.
  int Requests(const std::string& suffix) const {
    // The log is read again on each call and holds all requests since the server started, those of
    // earlier launches and those answered with an error included.
    const std::string log = server->AccessLog();
    int n = 0;
    // In a logged request line the protocol follows the path, so the added " HTTP" ties the match
    // to the end of the path. "Hotfix.bytes" therefore counts the module under any version folder.
    // The search goes on one character after the last hit, so no hit is counted twice.
    for (size_t at = log.find(suffix + " HTTP"); at != std::string::npos; at = log.find(suffix + " HTTP", at + 1)) ++n;
    return n;
  }
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // The reason of the first refusal recorded for `file`, or an empty string when it was not
  // refused. Comparing with "" thus asks whether there was a refusal at all, and
  // starts_with("unsigned") fails when there was none.
  static std::string RefusedReason(const framework::StartupReport& r, const std::string& file) {
    for (const auto& [name, reason] : r.refused)
      if (name == file) return reason;
    return {};
  }
  std::string Packaged(const char* name) const { return boottest::Read(folders.packaged() / "PreloadData" / name); }
  // Packaged() and Stored() return whole file contents, so comparing the two shows byte for byte
  // which copy the device holds.
  std::string Stored(std::string_view name) const { return boottest::Read(folders.data() / std::string(name)); }
  // A first launch that chooses the internal node and enters.
  void FirstLaunch() {
    // The launch is a local, so it is over when this method returns. A test that then makes its
    // own Launch on the same folders sees a second start over what this one stored.
    Launch l(folders, server->BaseUrl());
    l.Start();
    // A failed ASSERT leaves only this helper: the calling test is marked failed and goes on with
    // its next line.
    ASSERT_TRUE(l.RunUntil([&] { return l.flow().nodeChoiceShown(); }));
    ASSERT_TRUE(l.flow().AnswerNodeChoice("btn_internal"));
    ASSERT_TRUE(l.RunUntilFinished());
    ASSERT_TRUE(l.report().entered) << l.report().tip;
  }

  // The loading page's package as shipped with `edit` applied to its page component, in a toolkit
  // of the test's own; without `edit` the toolkit has no page package at all.
  std::unique_ptr<platform::uikit::UiSystem> PageVariant(const std::function<void(nlohmann::json&)>& edit) const {
    // The variant lives beside the content root, not in it, so the content used by the rest of the
    // launch keeps its own page.
    const auto root = folders.contentRoot().parent_path() / "page_variant";
    // Cleared on each call, so a page written for one case cannot be found by the next. With an
    // empty `edit` the folder stays empty, and that is the package that does not load.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    if (edit) {
      auto package = nlohmann::json::parse(
          boottest::Read(std::filesystem::path(ZEPH_SOURCE_DIR) / "content/builtin/UI/启动页面/启动页面.json"));
      // The edit works in place on the first component of the package; the rest is written back
      // with the same values.
      edit(package["components"][0]);
      boottest::Write(root / "builtin/UI/启动页面/启动页面.json", package.dump());
    }
    // The caller owns the toolkit and has to keep it alive for as long as a Launch holds the bare
    // pointer to it.
    return std::make_unique<platform::uikit::UiSystem>(root);
  }

  BootFolders folders;
  std::unique_ptr<testsupport::NginxServer> server;
};

// Removes the entries named `name` from a list of the page (its elements or its controllers).
void RemoveNamed(nlohmann::json& list, const std::string& name) {
  // erase() returns the element after the removed one, so the iterator moves on only when nothing
  // was erased. Two neighbours of the same name both go, and end() is asked for again each round
  // because erasing changes it.
  for (auto it = list.begin(); it != list.end();)
    it = (*it)["name"] == name ? list.erase(it) : it + 1;
}

TEST_F(StartupFlow, FirstLaunchInDevAsksForTheNodeThenDownloadsEntersAndClosesThePage) {
  Launch l(folders, server->BaseUrl());
  l.Start();
  ASSERT_TRUE(l.RunUntil([&] { return l.flow().nodeChoiceShown(); }));
  // The flow runs on for half a second before the checks that nothing happened. Looking in the
  // very frame the choice appears would miss a request or a copy that starts just after it.
  l.RunSeconds(0.5);
  EXPECT_TRUE(l.flow().RootView) << "the page is up while the player chooses";
  EXPECT_EQ(server->AccessLog(), "") << "nothing is asked before a node is chosen";
  EXPECT_FALSE(std::filesystem::exists(folders.data() / FrameDefine::DllName)) << "local files wait for the node";

  ASSERT_TRUE(l.flow().AnswerNodeChoice("btn_internal"));
  ASSERT_TRUE(l.RunUntilFinished());
  const auto& r = l.report();
  ASSERT_TRUE(r.entered) << r.tip;
  // The message is evaluated only when the check fails, and then the list has a front element. The
  // other messages that call front() rest on the same rule.
  EXPECT_TRUE(r.refused.empty()) << r.refused.front().first << ": " << r.refused.front().second;
  EXPECT_EQ(r.node, "china");
  for (const char* file : {"GameResVersion_1.dat", "Hotfix.bytes", "RnDatabase.db"}) EXPECT_TRUE(Has(r.downloaded, file)) << file;
  // The chosen root goes into the preferences, and this is what lets a later launch skip the
  // question.
  EXPECT_EQ(l.eng().prefs().GetString(FrameDefine::KEY_REMOTE_NODE_ROOT), l.InternalRoot());
  // The stored record is the served text byte for byte, not a version written out again from
  // parsed fields.
  EXPECT_EQ(Stored(FrameDefine::GAME_VERSION_NAME), boottest::Read(folders.root() / "GameResVersion_1.dat"));
  EXPECT_EQ(Stored(FrameDefine::DatabaseName), Packaged("b.bytes")) << "the published database, inflated";
  EXPECT_EQ(Stored(FrameDefine::DllName), Packaged("a.bytes")) << "the published module behind its prefix";
  EXPECT_EQ(Requests("/AssetBundles/Dev/Windows/version.bytes"), 1) << "Dev with the internal root uses the Dev list";
  EXPECT_EQ(framework::IconHelper::GetIcon("icon_coin"), std::optional<std::string>("ui/icons/coin"));
  EXPECT_FALSE(l.flow().RootView) << "the page closed when the module entered";
  // The scene is looked at one frame after the start-up has finished.
  l.Frame();
  EXPECT_TRUE(l.InMatchScene());
  ASSERT_NE(framework::GameMain::Instance, nullptr);
  auto* music = framework::GameMain::Instance->gameObject().GetComponent<engine::AudioSource>();
  ASSERT_NE(music, nullptr);
  EXPECT_FALSE(music->enabled()) << "the start music stops";
}

TEST_F(StartupFlow, NextLaunchUsesTheStoredNodeSkipsEqualDownloadsAndRewritesTheRecord) {
  FirstLaunch();
  // A stored record in another layout, with the same versions: it is replaced by the remote bytes.
  const std::string remote = boottest::Read(folders.root() / "GameResVersion_1.dat");
  // Parsing and dumping gives compact text with sorted keys: the same versions in other bytes. The
  // equal versions must prevent the downloads, while the comparison at the end of the test shows
  // that the file was still replaced.
  auto reformatted = nlohmann::json::parse(remote).dump();
  boottest::Write(folders.data() / "GameResVersion.dat", reformatted);
  // Taken after the first launch, which already fetched the module, because the log runs on
  // through both launches.
  const int codeRequests = Requests("Hotfix.bytes");

  Launch l(folders, server->BaseUrl());
  l.Start();
  // Waits for either outcome, so a node choice that wrongly appears ends the wait and is reported
  // by the next check.
  ASSERT_TRUE(l.RunUntil([&] { return l.finished() || l.flow().nodeChoiceShown(); }));
  EXPECT_FALSE(l.flow().nodeChoiceShown());
  ASSERT_TRUE(l.report().entered) << l.report().tip;
  EXPECT_EQ(l.report().node, "china");
  // The whole list is compared: the record is fetched on every launch that reaches the server, and
  // with equal versions the module and database are not.
  EXPECT_EQ(l.report().downloaded, std::vector<std::string>{"GameResVersion_1.dat"});
  EXPECT_EQ(Requests("Hotfix.bytes"), codeRequests);
  EXPECT_EQ(Stored(FrameDefine::GAME_VERSION_NAME), remote);
}

TEST_F(StartupFlow, FailedVersionRequestIsRetriedOnceAfterThreeSecondsThenEntersWithStoredContent) {
  // The server is up but has nothing under this path, so the request is answered with an error and
  // still shows in the access log, where it can be counted.
  Launch l(folders, server->BaseUrl() + "/nothing-here");
  // A stored root stands for a choice made earlier. Without it the flow would stop at the node
  // choice and no request would be made.
  l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
  l.Start();
  // The try count turning 1 marks the first failure, and the wait is measured from there on the
  // simulated clock.
  ASSERT_TRUE(l.RunUntil([&] { return l.flow().currentTryCount == 1; }));
  const double firstFailure = l.simulated();
  // At 2.9 of the 3 seconds there must still be a single request. Later the total must be exactly
  // 2, which rules out both an early retry and a second one.
  l.RunSeconds(2.9);
  EXPECT_EQ(Requests("GameResVersion_1.dat"), 1);
  ASSERT_TRUE(l.RunUntilFinished());
  EXPECT_GE(l.simulated() - firstFailure, 3.0);
  EXPECT_EQ(Requests("GameResVersion_1.dat"), 2);
  EXPECT_TRUE(l.report().entered);
  EXPECT_EQ(l.report().tip, "Network instability......");
  EXPECT_TRUE(l.report().downloaded.empty());
  EXPECT_FALSE(std::filesystem::exists(folders.data() / "GameResVersion.dat"));
}

TEST_F(StartupFlow, MakeUsesTheOverseaRootWithoutAskingForANode) {
  Launch l(folders, server->BaseUrl(), framework::GameMakeEnv::Make);
  // In this environment a launch without a trusted key stays offline and asks nothing, so a key
  // has to be named for the requests below to appear in the log.
  l.env().settings.trustedPublicKeys = {*platform::Ed25519::PublicKeyOf(boottest::TestKey('a'))};
  l.Start();
  ASSERT_TRUE(l.RunUntil([&] { return l.finished() || l.flow().nodeChoiceShown(); }));
  EXPECT_FALSE(l.flow().nodeChoiceShown());
  EXPECT_TRUE(l.report().entered);
  EXPECT_EQ(Requests("/oversea/ZEPH/GameResourcesUpdate/GameResVersion_1.dat"), 2) << server->AccessLog();
  EXPECT_EQ(l.eng().prefs().GetString(FrameDefine::KEY_REMOTE_NODE_ROOT), "") << "nothing chosen, nothing stored";
}

// The release environment serves a well-signed development publication at its root: with no key of
// its own named it plays offline and says so once; with the development key named it still does
// not trust it; with the studio's key it takes the studio's publication.
TEST_F(StartupFlow, TheReleaseEnvironmentNeverTrustsTheDevelopmentKey) {
  const std::string dev = framework::GameMainSettings::DevelopmentPublicKey(std::filesystem::path(ZEPH_SOURCE_DIR) / "content");
  const std::string studio = *platform::Ed25519::PublicKeyOf(boottest::TestKey('a'));
  // In the third case the key is good but the publication is signed by another, so the record is
  // refused without any notice about keys. Only the last case has both the key and the matching
  // signature.
  struct Case {
    const char* name;
    std::vector<std::string> named;
    bool studioSigned;
    bool takesTheRecord;
    // Text expected in the error log, or null when the notice and the offline checks do not apply.
    const char* notice;
  } cases[] = {
      {"no key named", {}, false, false, "no publisher key is trusted"},
      {"the development key named", {dev}, false, false, "the development key is never trusted"},
      {"the studio's key, a development publication", {studio}, false, false, nullptr},
      {"the studio's key and publication", {studio}, true, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BootFolders f;
    // Has to be set before Publish(), which makes the signatures.
    if (c.studioSigned) f.signingKey = boottest::TestKey('a');
    f.Publish();
    testsupport::NginxServer s(f.pub());
    ASSERT_TRUE(s.ok()) << s.error();
    Launch l(f, s.BaseUrl(), framework::GameMakeEnv::Make);
    // The overseas base is pointed at this case's server, where the publication really lies. The
    // record is within reach, so trust alone decides whether it is taken.
    l.env().settings.overseaBase = s.BaseUrl();
    l.env().settings.trustedPublicKeys = c.named;
    // Made before Start(), so the lines written during start-up are captured too.
    frameworktest::ConsoleCapture console;
    l.Start();
    ASSERT_TRUE(l.RunUntilFinished());
    std::string log;
    for (const auto& line : console.lines())
      if (line.channel == engine::LogChannel::Error) log += line.text + "\n";
    EXPECT_TRUE(l.report().entered) << l.report().tip;
    EXPECT_EQ(Has(l.report().downloaded, "GameResVersion_1.dat"), c.takesTheRecord);
    EXPECT_EQ(std::filesystem::exists(f.data() / "GameResVersion.dat"), c.takesTheRecord);
    if (c.notice) {
      const size_t at = log.find(c.notice);
      EXPECT_NE(at, std::string::npos) << log;
      // Searching from one past the first hit finds a second notice. If there was no first hit,
      // npos + 1 wraps to 0 and the search finds nothing again, so a missing notice fails only the
      // check above.
      EXPECT_EQ(log.find(c.notice, at + 1), std::string::npos) << "said once";
      EXPECT_EQ(s.AccessLog().find("GameResVersion_1.dat"), std::string::npos) << "offline: nothing asked";
    }
  }
}

// The record as served, edited and signed again with the publisher's key: what a leaked or
// careless publication could carry.
void Resign(BootFolders& f, const std::function<void(nlohmann::ordered_json&)>& edit, const std::string& name = "GameResVersion_1.dat") {
  // `name` chooses only the record that is read; the result is always written as
  // GameResVersion_1.dat. Passing GameResVersion_2.dat therefore serves the record of app version
  // 2, properly signed, to a device that asks for version 1. The ordered type keeps the fields in
  // their published order.
  auto record = nlohmann::ordered_json::parse(boottest::Read(f.root() / name));
  edit(record);
  // One string is both written and signed. The signature covers exact bytes, so even a difference
  // in the last line break would make it invalid.
  const std::string text = record.dump(2) + "\n";
  boottest::Write(f.root() / "GameResVersion_1.dat", text);
  // Signs with whatever `signingKey` holds at this moment; a test that changes it first gets a
  // record from another signer.
  boottest::Write(f.root() / "GameResVersion_1.dat.sig", *platform::Ed25519::Sign(f.signingKey, text));
}

// A key retired through the road: the publisher signs root 1 with the development key and the
// studio's key a, and signs its records with a from then on. A device walks to root 1, takes the
// next publication, and from then on refuses what the retired key signs; a root signed by a key it
// never trusted is refused.
TEST_F(StartupFlow, ARootOfTrustRotatesTheKeyThroughTheRoad) {
  FirstLaunch();
  // Only the root keys change here. `signingKey` is left as it was, so the Resign() after the
  // first launch below still signs with the retired key.
  folders.rootKeys = {boottest::TestKey('a')};
  folders.oldRootKeys = {boottest::DevKey()};
  // A raised CodeVersion gives the device something to fetch. With the same version the module
  // would be skipped, and its download could not prove that the new record was taken.
  folders.SetManifestValue("CodeVersion", "2");
  folders.Publish("2026-02-01T00:00:00Z", false);
  ASSERT_TRUE(std::filesystem::exists(folders.root() / "TrustRoot_1.json"));
  {
    Launch l(folders, server->BaseUrl());
    l.Start();
    ASSERT_TRUE(l.RunUntilFinished());
    EXPECT_TRUE(l.report().entered) << l.report().tip;
    EXPECT_TRUE(l.report().refused.empty()) << l.report().refused.front().second;
    EXPECT_TRUE(Has(l.report().downloaded, "Hotfix.bytes")) << "the record signed by the new key was taken";
  }
  // The retired key signs a record far ahead: refused.
  Resign(folders, [](auto& r) { r["RecordVersion"] = 1000; });
  {
    Launch l(folders, server->BaseUrl());
    l.Start();
    ASSERT_TRUE(l.RunUntilFinished());
    EXPECT_TRUE(l.report().entered) << l.report().tip;
    // Version 1000 lies far above what the device has seen, so the record cannot be refused as
    // older. The word shows that the signature was the reason.
    EXPECT_TRUE(RefusedReason(l.report(), "GameResVersion_1.dat").starts_with("unsigned")) << l.report().tip;
  }
  // A root 2 signed by a key the device never trusted: refused, and so is the record it signs.
  const std::filesystem::path forged = folders.root() / "TrustRoot_2.json";
  framework::TrustRoot root;
  // The device stands at root 1, so 2 is the version it looks for next. The root is refused for
  // its signer and not for skipping a version.
  root.version = 2;
  root.keys = {*platform::Ed25519::PublicKeyOf(boottest::TestKey('b'))};
  boottest::Write(forged, root.ToJson());
  boottest::Write(forged.string() + ".sig", *platform::Ed25519::Sign(boottest::TestKey('b'), root.ToJson()));
  // From here Resign() signs with key b. The record would be good only if the forged root had been
  // taken, so its refusal also shows that the root had no effect.
  folders.signingKey = boottest::TestKey('b');
  Resign(folders, [](auto& r) { r["RecordVersion"] = 1000; });
  Launch l(folders, server->BaseUrl());
  l.Start();
  ASSERT_TRUE(l.RunUntilFinished());
  EXPECT_TRUE(l.report().entered) << l.report().tip;
  EXPECT_TRUE(RefusedReason(l.report(), "TrustRoot_2.json").starts_with("unsigned"));
  EXPECT_TRUE(RefusedReason(l.report(), "GameResVersion_1.dat").starts_with("unsigned"));
}

TEST_F(StartupFlow, UnreadableVersionTextIsRefusedWithItsTipAndTheGameEntersWithStoredContent) {
  const std::string text = "this is no version record";
  boottest::Write(folders.root() / "GameResVersion_1.dat", text);
  // The signature over the unreadable text is valid, so the check of signatures passes and the
  // refusal comes from the content.
  boottest::Write(folders.root() / "GameResVersion_1.dat.sig", *platform::Ed25519::Sign(boottest::DevKey(), text));
  Launch l(folders, server->BaseUrl());
  l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
  l.Start();
  ASSERT_TRUE(l.RunUntilFinished());
  EXPECT_FALSE(l.report().stopped);
  EXPECT_TRUE(l.report().entered);
  EXPECT_NE(RefusedReason(l.report(), "GameResVersion_1.dat"), "");
  EXPECT_FALSE(std::filesystem::exists(folders.data() / "GameResVersion.dat"));
}

TEST_F(StartupFlow, RaisedAppVersionWipesTheThreeLocalItemsBeforeTheFirstRunCopy) {
  // Stored "1" is below app version 2, so the items go. Stored "2" equals it and they stay. Text
  // that is not a number counts as outdated even against app version 1.
  struct Case {
    std::string storedMain;
    int appVersion;
    bool wiped;
  } cases[] = {{"1", 2, true}, {"2", 2, false}, {"not a number", 1, true}};
  for (const auto& c : cases) {
    BootFolders f;
    f.Publish();
    f.SetAppVersion(c.appVersion);
    boottest::Write(f.data() / "AssetBundles/Windows/old$1.dat", "old bundle");
    boottest::Write(f.data() / "wenli_c.webp", "old module");
    boottest::Write(f.data() / "wenli_b.dll", "old database");
    // Puts together a record with a single field, for example {"GameMainVersion": "1"}.
    boottest::Write(f.data() / "GameResVersion.dat", R"({"GameMainVersion": ")" + c.storedMain + R"("})");
    Launch l(f, server->BaseUrl());
    // With the network off, whatever lies in the data folder afterwards was kept there or copied
    // from the package, never downloaded.
    platform::SetReachability(platform::NetworkReachability::NotReachable);
    l.Start();
    ASSERT_TRUE(l.RunUntil([&] { return l.flow().currentTryCount == 0 && framework::Game::HasEventSystem(); }));
    l.RunSeconds(0.1);
    SCOPED_TRACE(c.storedMain);
    EXPECT_EQ(std::filesystem::exists(f.data() / "AssetBundles"), !c.wiped);
    // Existence would prove nothing here, since a wiped database is replaced by the packaged copy
    // under the same name. The old contents tell the two apart. The bundle folder above is not
    // copied again, so there existence is enough.
    EXPECT_EQ(boottest::Read(f.data() / "wenli_b.dll") == "old database", !c.wiped);
    if (c.wiped) {
      EXPECT_EQ(boottest::Read(f.data() / "wenli_c.webp"), boottest::Read(f.packaged() / "PreloadData/a.bytes"));
    }
    EXPECT_TRUE(std::filesystem::exists(f.data() / "GameResVersion.dat")) << "the record itself stays";
  }
}

TEST_F(StartupFlow, RefusedRecordOrModuleIsNotUsedAndTheGameEntersWithStoredContent) {
  // A well-formed module that would enter if it were used, so only the hash check can keep it out.
  const std::string otherModule = "return { ETHotfix = { HotfixInit = { Start = function() end } } }\n";
  // A new module published under a new CodeVersion: a record let through would fetch it.
  auto newModule = [](BootFolders& f) {
    boottest::Write(f.content() / "module/hotfix.lua",
                    "local M = {}\nfunction M.Start() end\nreturn { ETHotfix = { HotfixInit = M } }\n");
    f.SetManifestValue("CodeVersion", "2");
    f.Publish("2026-02-01T00:00:00Z", false);
  };
  struct Case {
    const char* name;
    // Runs after the first publication and before the server and the launch are made. It may
    // change the served tree, the data folder or both.
    std::function<void(BootFolders&)> spoil;
    const char* refusedFile;
    // Stays empty for the refusals of the module, where only the presence of a reason is checked.
    const char* word = "";  // the refusal's first word
    std::time_t deviceTime = boottest::kDeviceTime;
  } cases[] = {
      {"tampered module",
       [](BootFolders& f) { boottest::Write(f.root() / "Code/1/Hotfix.bytes", platform::GzipDeflate("return {}")); },
       "Hotfix.bytes"},
      {"module whose MD5 matches the record and SHA-256 does not",
       [&](BootFolders& f) {
         boottest::Write(f.root() / "Code/1/Hotfix.bytes", platform::GzipDeflate(otherModule));
         // The MD5 is made to fit the inflated text of the swapped module while CodeSha256 keeps
         // its published value. A device that compared only the MD5 would accept the file.
         Resign(f, [&](auto& r) { r["CodeMd5"] = platform::Md5Hex(otherModule); });
       },
       "Hotfix.bytes"},
      {"bad signature",
       [](BootFolders& f) {
         // The right key signs a different text: a genuine signature that does not belong to this
         // record.
         boottest::Write(f.root() / "GameResVersion_1.dat.sig", *platform::Ed25519::Sign(boottest::DevKey(), "another text"));
       },
       "GameResVersion_1.dat", "unsigned"},
      {"unsigned, naming a new module",
       [&](BootFolders& f) {
         newModule(f);
         // Removed after newModule(), because publishing writes the signature again.
         std::filesystem::remove(f.root() / "GameResVersion_1.dat.sig");
       },
       "GameResVersion_1.dat", "unsigned"},
      {"older record",
       [](BootFolders& f) {
         auto stored = nlohmann::json::parse(boottest::Read(f.root() / "GameResVersion_1.dat"));
         // The device gets the same record with a higher RecordVersion. The served one is
         // correctly signed but lies behind it, and is refused as older.
         stored["RecordVersion"] = 2;
         boottest::Write(f.data() / "GameResVersion.dat", stored.dump());
       },
       "GameResVersion_1.dat", "older"},
      {"expired on the device's clock, naming a new module", newModule, "GameResVersion_1.dat", "expired",
       1801958400 /* 2027-02-07 */},
      {"for app version 2",
       [&](BootFolders& f) {
         newModule(f);
         f.SetManifestValue("GameMainVersion", "2");
         f.Publish("2026-02-01T00:00:00Z", false);
         // Changes no field: it only copies the record of version 2 over the name the device asks
         // for and signs it.
         Resign(f, [](auto&) {}, "GameResVersion_2.dat");
       },
       "GameResVersion_1.dat", "foreign"},
      {"for app version 0",
       [&](BootFolders& f) {
         newModule(f);
         Resign(f, [](auto& r) { r["GameMainVersion"] = "0"; });
       },
       "GameResVersion_1.dat", "foreign"},
      {"signed, without CodeSha256", [&](BootFolders& f) { newModule(f); Resign(f, [](auto& r) { r.erase("CodeSha256"); }); },
       "GameResVersion_1.dat", "incomplete"},
      {"signed, without DBSha256", [&](BootFolders& f) { newModule(f); Resign(f, [](auto& r) { r.erase("DBSha256"); }); },
       "GameResVersion_1.dat", "incomplete"},
      {"signed, CodeVersion ../x",
       [&](BootFolders& f) {
         newModule(f);
         // The module is really placed where Code/../../x leads. A device that followed the name
         // would find a file, so the refusal cannot come from a failed download.
         boottest::Write(f.pub() / "ZEPH/x/Hotfix.bytes", boottest::Read(f.root() / "Code/2/Hotfix.bytes"));
         Resign(f, [](auto& r) { r["CodeVersion"] = "../../x"; });
       },
       "GameResVersion_1.dat", "unsafe"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    BootFolders f;
    f.Publish();
    c.spoil(f);
    // Read after `spoil`, because the case with the older record writes this file itself. The
    // comparison at the end is with the state just before the launch.
    const std::string storedRecord = boottest::Read(f.data() / "GameResVersion.dat");
    testsupport::NginxServer s(f.pub());
    ASSERT_TRUE(s.ok()) << s.error();
    Launch l(f, s.BaseUrl());
    // Set before Start(), so that the expiry is judged by this clock.
    l.deviceTime = c.deviceTime;
    l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
    l.Start();
    ASSERT_TRUE(l.RunUntilFinished());
    EXPECT_TRUE(l.report().entered) << l.report().tip;
    // Needed beside the check of the first word: every string starts with an empty word, so that
    // check alone would pass with no refusal at all.
    EXPECT_NE(RefusedReason(l.report(), c.refusedFile), "") << c.refusedFile;
    EXPECT_TRUE(RefusedReason(l.report(), c.refusedFile).starts_with(c.word)) << RefusedReason(l.report(), c.refusedFile);
    EXPECT_EQ(boottest::Read(f.data() / "wenli_c.webp"), boottest::Read(f.packaged() / "PreloadData/a.bytes"))
        << "the stored module stays the packaged copy";
    EXPECT_EQ(boottest::Read(f.data() / "GameResVersion.dat"), storedRecord) << "the stored record is left alone";
    EXPECT_EQ(s.AccessLog().find("version.bytes"), std::string::npos) << "no resource update on a refused record";
  }
}

TEST_F(StartupFlow, StoredModuleIsCheckedAgainstTheStoredRecordBeforeItLoads) {
  FirstLaunch();
  // Changed in the data folder after it was stored: it no longer matches the record's hash.
  boottest::Write(folders.data() / "wenli_c.webp", "ZEPHPREFIX-0123456789return { ETHotfix = {} }");
  Launch l(folders, server->BaseUrl());
  // Offline, no fresh module can cover up the changed one; the launch has only what the device
  // holds.
  platform::SetReachability(platform::NetworkReachability::NotReachable);
  l.Start();
  ASSERT_TRUE(l.RunUntilFinished());
  EXPECT_TRUE(l.report().entered) << l.report().tip;
  EXPECT_TRUE(l.report().rolledBack) << "the kept good copy was entered instead";
  // The refusal is listed under the name of the stored file, while a refused download is listed as
  // Hotfix.bytes.
  EXPECT_NE(RefusedReason(l.report(), "wenli_c.webp"), "");
}

TEST_F(StartupFlow, BrokenNewModuleIsSetAsideAndTheLastGoodOneEntered) {
  FirstLaunch();
  // This module loads and has the expected shape, but its Start raises an error. It is published
  // in the normal way with matching hashes, so the fault shows only when it is entered.
  boottest::Write(folders.content() / "module/hotfix.lua",
                  "local M = {}\nfunction M.Start() error('broken on purpose') end\nreturn { ETHotfix = { HotfixInit = M } }\n");
  folders.SetManifestValue("CodeVersion", "2");
  folders.Publish("2026-02-01T00:00:00Z", false);

  Launch l(folders, server->BaseUrl());
  l.Start();
  ASSERT_TRUE(l.RunUntilFinished());
  const auto& r = l.report();
  EXPECT_TRUE(Has(r.downloaded, "Hotfix.bytes")) << "the new module passed its hash check";
  EXPECT_TRUE(r.entered) << r.tip;
  EXPECT_TRUE(r.rolledBack);
  // The failed module is kept in the data folder under another name and not deleted.
  EXPECT_TRUE(std::filesystem::exists(folders.data() / framework::DllHelper::kBadName));
  l.Frame();
  EXPECT_TRUE(l.InMatchScene());
}

// The page is never the only road into the game: a first launch enters with whatever page it
// could load, answering the node choice where the page offers one.
TEST_F(StartupFlow, APageThatLacksPartsOrDoesNotLoadStillLetsTheGameEnter) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> edit;  // none: no page package
    // False when there is no page to ask on; the launch must then go on without an answer.
    bool asksForTheNode;
  };
  const std::vector<Case> cases = {
      {"without its progress bar", [](nlohmann::json& page) { RemoveNamed(page["elements"], "progress_update"); }, true},
      {"without its node controller",
       [](nlohmann::json& page) {
         RemoveNamed(page["controllers"], "state_node_select");
         for (auto& element : page["elements"])
           if (element["name"] == "comp_root_node") element.erase("gate");  // the choice always on show
       },
       true},
      {"a package that does not load", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that each one is a first launch.
    std::filesystem::remove_all(folders.data());
    std::filesystem::create_directories(folders.data());
    // Declared before the Launch, and so destroyed after it, because the launch gets only a bare
    // pointer.
    const auto ui = PageVariant(c.edit);
    Launch l(folders, server->BaseUrl());
    l.env().ui = ui.get();
    l.Start();
    if (c.asksForTheNode) {
      // The buttons are pressed only if the wait succeeded. The wait also ends when the start-up
      // finishes without asking, and `answered` then depends on whether the answer is still
      // accepted.
      const bool answered = l.RunUntil([&] { return l.finished() || l.flow().nodeChoiceShown(); }, 10) &&
                            l.flow().AnswerNodeChoice("btn_internal");
      EXPECT_TRUE(answered) << "the node buttons answer";
      // Goes on to the next page, since waiting for a launch that got no answer would add nothing.
      if (!answered) continue;
    }
    EXPECT_TRUE(l.RunUntil([&] { return l.finished(); }, 10)) << "the start-up waits for the page";
    EXPECT_TRUE(l.report().entered) << l.report().tip;
    // Holds in the case without a page too: with nobody to ask, the flow ends up on the same node
    // as the internal button gives.
    EXPECT_EQ(l.report().node, "china");
  }
}

// In the editor's resource mode the module and database come from the packaged copy on a first
// launch, as in the bundle mode.
TEST_F(StartupFlow, EditorResourceModeEntersOnAFreshDataFolder) {
  Launch l(folders, server->BaseUrl());
  l.env().settings.resLoadType = framework::AssetLoadType::Editor;
  // The root is stored beforehand, so no node choice holds up this launch.
  l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
  l.Start();
  ASSERT_TRUE(l.RunUntil([&] { return l.finished(); }, 10));
  EXPECT_TRUE(l.report().entered) << l.report().tip;
  EXPECT_EQ(Stored(FrameDefine::DllName), Packaged("a.bytes"));
  EXPECT_EQ(server->AccessLog(), "") << "the editor's mode asks the server nothing";
}

}  // namespace
