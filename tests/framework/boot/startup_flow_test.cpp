// The start-up flow against nginx on loopback, over roots built by the publisher.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

#include "engine/anim/audio_source.h"
#include "framework/boot/hotfix/dll_helper.h"
#include "framework/core/frame_define.h"
#include "platform/io/ed25519.h"
#include "platform/io/gzip.h"
#include "platform/uikit/ui_system.h"
#include "tests/framework/boot/boot_rig.h"
#include "tests/support/servers/nginx_server.h"

namespace {

using boottest::BootFolders;
using boottest::Launch;
using framework::FrameDefine;

class StartupFlow : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps)";
    folders.Publish();
    server = std::make_unique<testsupport::NginxServer>(folders.pub());
    ASSERT_TRUE(server->ok()) << server->error();
  }

  // Requests for paths ending in `suffix` so far.
  int Requests(const std::string& suffix) const {
    const std::string log = server->AccessLog();
    int n = 0;
    for (size_t at = log.find(suffix + " HTTP"); at != std::string::npos; at = log.find(suffix + " HTTP", at + 1)) ++n;
    return n;
  }
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  static std::string RefusedReason(const framework::StartupReport& r, const std::string& file) {
    for (const auto& [name, reason] : r.refused)
      if (name == file) return reason;
    return {};
  }
  std::string Packaged(const char* name) const { return boottest::Read(folders.packaged() / "PreloadData" / name); }
  std::string Stored(std::string_view name) const { return boottest::Read(folders.data() / std::string(name)); }
  // A first launch that chooses the internal node and enters.
  void FirstLaunch() {
    Launch l(folders, server->BaseUrl());
    l.Start();
    ASSERT_TRUE(l.RunUntil([&] { return l.flow().nodeChoiceShown(); }));
    ASSERT_TRUE(l.flow().AnswerNodeChoice("btn_internal"));
    ASSERT_TRUE(l.RunUntilFinished());
    ASSERT_TRUE(l.report().entered) << l.report().tip;
  }

  // The loading page's package as shipped with `edit` applied to its page component, in a toolkit
  // of the test's own; without `edit` the toolkit has no page package at all.
  std::unique_ptr<platform::uikit::UiSystem> PageVariant(const std::function<void(nlohmann::json&)>& edit) const {
    const auto root = folders.contentRoot().parent_path() / "page_variant";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    if (edit) {
      auto package = nlohmann::json::parse(
          boottest::Read(std::filesystem::path(ZEPH_SOURCE_DIR) / "content/builtin/UI/启动页面/启动页面.json"));
      edit(package["components"][0]);
      boottest::Write(root / "builtin/UI/启动页面/启动页面.json", package.dump());
    }
    return std::make_unique<platform::uikit::UiSystem>(root);
  }

  BootFolders folders;
  std::unique_ptr<testsupport::NginxServer> server;
};

// Removes the entries named `name` from a list of the page (its elements or its controllers).
void RemoveNamed(nlohmann::json& list, const std::string& name) {
  for (auto it = list.begin(); it != list.end();)
    it = (*it)["name"] == name ? list.erase(it) : it + 1;
}

TEST_F(StartupFlow, FirstLaunchInDevAsksForTheNodeThenDownloadsEntersAndClosesThePage) {
  Launch l(folders, server->BaseUrl());
  l.Start();
  ASSERT_TRUE(l.RunUntil([&] { return l.flow().nodeChoiceShown(); }));
  l.RunSeconds(0.5);
  EXPECT_TRUE(l.flow().RootView) << "the page is up while the player chooses";
  EXPECT_EQ(server->AccessLog(), "") << "nothing is asked before a node is chosen";
  EXPECT_FALSE(std::filesystem::exists(folders.data() / FrameDefine::DllName)) << "local files wait for the node";

  ASSERT_TRUE(l.flow().AnswerNodeChoice("btn_internal"));
  ASSERT_TRUE(l.RunUntilFinished());
  const auto& r = l.report();
  ASSERT_TRUE(r.entered) << r.tip;
  EXPECT_TRUE(r.refused.empty()) << r.refused.front().first << ": " << r.refused.front().second;
  EXPECT_EQ(r.node, "china");
  for (const char* file : {"GameResVersion_1.dat", "Hotfix.bytes", "RnDatabase.db"}) EXPECT_TRUE(Has(r.downloaded, file)) << file;
  EXPECT_EQ(l.eng().prefs().GetString(FrameDefine::KEY_REMOTE_NODE_ROOT), l.InternalRoot());
  EXPECT_EQ(Stored(FrameDefine::GAME_VERSION_NAME), boottest::Read(folders.root() / "GameResVersion_1.dat"));
  EXPECT_EQ(Stored(FrameDefine::DatabaseName), Packaged("b.bytes")) << "the published database, inflated";
  EXPECT_EQ(Stored(FrameDefine::DllName), Packaged("a.bytes")) << "the published module behind its prefix";
  EXPECT_EQ(Requests("/AssetBundles/Dev/Windows/version.bytes"), 1) << "Dev with the internal root uses the Dev list";
  EXPECT_EQ(framework::IconHelper::GetIcon("icon_coin"), std::optional<std::string>("ui/icons/coin"));
  EXPECT_FALSE(l.flow().RootView) << "the page closed when the module entered";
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
  auto reformatted = nlohmann::json::parse(remote).dump();
  boottest::Write(folders.data() / "GameResVersion.dat", reformatted);
  const int codeRequests = Requests("Hotfix.bytes");

  Launch l(folders, server->BaseUrl());
  l.Start();
  ASSERT_TRUE(l.RunUntil([&] { return l.finished() || l.flow().nodeChoiceShown(); }));
  EXPECT_FALSE(l.flow().nodeChoiceShown());
  ASSERT_TRUE(l.report().entered) << l.report().tip;
  EXPECT_EQ(l.report().node, "china");
  EXPECT_EQ(l.report().downloaded, std::vector<std::string>{"GameResVersion_1.dat"});
  EXPECT_EQ(Requests("Hotfix.bytes"), codeRequests);
  EXPECT_EQ(Stored(FrameDefine::GAME_VERSION_NAME), remote);
}

TEST_F(StartupFlow, FailedVersionRequestIsRetriedOnceAfterThreeSecondsThenEntersWithStoredContent) {
  Launch l(folders, server->BaseUrl() + "/nothing-here");
  l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
  l.Start();
  ASSERT_TRUE(l.RunUntil([&] { return l.flow().currentTryCount == 1; }));
  const double firstFailure = l.simulated();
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
  l.Start();
  ASSERT_TRUE(l.RunUntil([&] { return l.finished() || l.flow().nodeChoiceShown(); }));
  EXPECT_FALSE(l.flow().nodeChoiceShown());
  EXPECT_TRUE(l.report().entered);
  EXPECT_EQ(Requests("/oversea/ZEPH/GameResourcesUpdate/GameResVersion_1.dat"), 2) << server->AccessLog();
  EXPECT_EQ(l.eng().prefs().GetString(FrameDefine::KEY_REMOTE_NODE_ROOT), "") << "nothing chosen, nothing stored";
}

TEST_F(StartupFlow, UnreadableVersionTextStopsWithItsTipAndThePageStays) {
  const std::string text = "this is no version record";
  boottest::Write(folders.root() / "GameResVersion_1.dat", text);
  boottest::Write(folders.root() / "GameResVersion_1.dat.sig", *platform::Ed25519::Sign(boottest::DevKey(), text));
  Launch l(folders, server->BaseUrl());
  l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
  l.Start();
  ASSERT_TRUE(l.RunUntilFinished());
  EXPECT_TRUE(l.report().stopped);
  EXPECT_FALSE(l.report().entered);
  EXPECT_EQ(l.report().tip, "Failed to load game version....");
  EXPECT_TRUE(l.flow().RootView);
  l.RunSeconds(0.2);
  EXPECT_FALSE(l.InMatchScene());
}

TEST_F(StartupFlow, RaisedAppVersionWipesTheThreeLocalItemsBeforeTheFirstRunCopy) {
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
    boottest::Write(f.data() / "GameResVersion.dat", R"({"GameMainVersion": ")" + c.storedMain + R"("})");
    Launch l(f, server->BaseUrl());
    platform::SetReachability(platform::NetworkReachability::NotReachable);
    l.Start();
    ASSERT_TRUE(l.RunUntil([&] { return l.flow().currentTryCount == 0 && framework::Game::HasEventSystem(); }));
    l.RunSeconds(0.1);
    SCOPED_TRACE(c.storedMain);
    EXPECT_EQ(std::filesystem::exists(f.data() / "AssetBundles"), !c.wiped);
    EXPECT_EQ(boottest::Read(f.data() / "wenli_b.dll") == "old database", !c.wiped);
    if (c.wiped) {
      EXPECT_EQ(boottest::Read(f.data() / "wenli_c.webp"), boottest::Read(f.packaged() / "PreloadData/a.bytes"));
    }
    EXPECT_TRUE(std::filesystem::exists(f.data() / "GameResVersion.dat")) << "the record itself stays";
  }
}

TEST_F(StartupFlow, RefusedRecordOrModuleIsNotUsedAndTheGameEntersWithStoredContent) {
  struct Case {
    const char* name;
    std::function<void(BootFolders&)> spoil;
    const char* refusedFile;
  } cases[] = {
      {"tampered module",
       [](BootFolders& f) { boottest::Write(f.root() / "Code/1/Hotfix.bytes", platform::GzipDeflate("return {}")); },
       "Hotfix.bytes"},
      {"bad signature",
       [](BootFolders& f) {
         boottest::Write(f.root() / "GameResVersion_1.dat.sig", *platform::Ed25519::Sign(boottest::DevKey(), "another text"));
       },
       "GameResVersion_1.dat"},
      {"unsigned", [](BootFolders& f) { std::filesystem::remove(f.root() / "GameResVersion_1.dat.sig"); },
       "GameResVersion_1.dat"},
      {"older record",
       [](BootFolders& f) {
         auto stored = nlohmann::json::parse(boottest::Read(f.root() / "GameResVersion_1.dat"));
         stored["Published"] = "2030-01-01T00:00:00Z";
         boottest::Write(f.data() / "GameResVersion.dat", stored.dump());
       },
       "GameResVersion_1.dat"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    BootFolders f;
    f.Publish();
    c.spoil(f);
    const std::string storedRecord = boottest::Read(f.data() / "GameResVersion.dat");
    testsupport::NginxServer s(f.pub());
    ASSERT_TRUE(s.ok()) << s.error();
    Launch l(f, s.BaseUrl());
    l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
    l.Start();
    ASSERT_TRUE(l.RunUntilFinished());
    EXPECT_TRUE(l.report().entered) << l.report().tip;
    EXPECT_NE(RefusedReason(l.report(), c.refusedFile), "") << c.refusedFile;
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
  platform::SetReachability(platform::NetworkReachability::NotReachable);
  l.Start();
  ASSERT_TRUE(l.RunUntilFinished());
  EXPECT_TRUE(l.report().entered) << l.report().tip;
  EXPECT_TRUE(l.report().rolledBack) << "the kept good copy was entered instead";
  EXPECT_NE(RefusedReason(l.report(), "wenli_c.webp"), "");
}

TEST_F(StartupFlow, BrokenNewModuleIsSetAsideAndTheLastGoodOneEntered) {
  FirstLaunch();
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
    std::filesystem::remove_all(folders.data());
    std::filesystem::create_directories(folders.data());
    const auto ui = PageVariant(c.edit);
    Launch l(folders, server->BaseUrl());
    l.env().ui = ui.get();
    l.Start();
    if (c.asksForTheNode) {
      const bool answered = l.RunUntil([&] { return l.finished() || l.flow().nodeChoiceShown(); }, 10) &&
                            l.flow().AnswerNodeChoice("btn_internal");
      EXPECT_TRUE(answered) << "the node buttons answer";
      if (!answered) continue;
    }
    EXPECT_TRUE(l.RunUntil([&] { return l.finished(); }, 10)) << "the start-up waits for the page";
    EXPECT_TRUE(l.report().entered) << l.report().tip;
    EXPECT_EQ(l.report().node, "china");
  }
}

// In the editor's resource mode the module and database come from the packaged copy on a first
// launch, as in the bundle mode.
TEST_F(StartupFlow, EditorResourceModeEntersOnAFreshDataFolder) {
  Launch l(folders, server->BaseUrl());
  l.env().settings.resLoadType = framework::AssetLoadType::Editor;
  l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
  l.Start();
  ASSERT_TRUE(l.RunUntil([&] { return l.finished(); }, 10));
  EXPECT_TRUE(l.report().entered) << l.report().tip;
  EXPECT_EQ(Stored(FrameDefine::DllName), Packaged("a.bytes"));
  EXPECT_EQ(server->AccessLog(), "") << "the editor's mode asks the server nothing";
}

}  // namespace
