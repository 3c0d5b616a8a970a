// A version goes in as a set: the record, module, database, list and manifest of one publication
// are in use together or not at all, and a module failing its first start goes back to the whole
// set before it. Against the fault server serving real publications (nginx cannot spoil one file).

#include <gtest/gtest.h>

#include <functional>

#include "framework/boot/hotfix/dll_helper.h"
#include "framework/core/frame_define.h"
#include "framework/core/update/install_set.h"
#include "platform/io/writable_store.h"
#include "tests/framework/boot/boot_rig.h"
#include "tests/support/servers/fault_server.h"

namespace {

namespace fs = std::filesystem;
using boottest::BootFolders;
using boottest::Launch;
using framework::FrameDefine;
using framework::InstallSet;
using testsupport::Fault;
using testsupport::FaultServer;

constexpr const char* kRoot = "/ZEPH/GameResourcesUpdate";

class InstalledSet : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    folders.Publish();
    Serve();
    ASSERT_NO_FATAL_FAILURE(RunLaunch());
    ASSERT_TRUE(last.entered) << last.tip;
    v1 = InUse();
  }

  // The files of the set in use (absent ones as empty texts).
  std::vector<std::string> InUse() const {
    std::vector<std::string> files;
    for (const auto& name : InstallSet::Names()) files.push_back(boottest::Read(folders.data() / name));
    return files;
  }
  // Serves the publication as it stands; `spoil` then changes one answer.
  void Serve(const std::function<void(FaultServer&)>& spoil = {}) {
    for (const auto& e : fs::recursive_directory_iterator(folders.pub()))
      if (e.is_regular_file()) server.Serve("/" + fs::relative(e.path(), folders.pub()).string(), boottest::Read(e.path()));
    if (spoil) spoil(server);
  }
  // Publishes version 2: a new module, a new database and a new resource version.
  void PublishSecondVersion(const std::string& moduleStart = "") {
    if (!moduleStart.empty())
      boottest::Write(folders.content() / "module/hotfix.lua",
                      "local M = {}\nfunction M.Start() " + moduleStart + " end\nreturn { ETHotfix = { HotfixInit = M } }\n");
    else
      boottest::Write(folders.content() / "module/hotfix.lua",
                      boottest::Read(folders.content() / "module/hotfix.lua") + "\n-- version 2\n");
    boottest::Write(folders.content() / "database/game.sql",
                    boottest::Read(folders.content() / "database/game.sql") +
                        "INSERT INTO court (id, name) VALUES (2, 'grass');\n");
    folders.SetManifestValue("CodeVersion", "2");
    folders.SetManifestValue("DBVersion", "2");
    folders.SetManifestValue("ResVersion", "2");
    folders.Publish("2026-02-01T00:00:00Z", false);
  }
  void RunLaunch() {
    Launch l(folders, server.BaseUrl());
    l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
    l.Start();
    ASSERT_TRUE(l.RunUntilFinished());
    last = l.report();
  }

  FaultServer server;
  BootFolders folders;
  std::vector<std::string> v1;
  framework::StartupReport last;
};

TEST_F(InstalledSet, AVersionThatFailsAnyCheckLeavesTheWholeOldSetInUse) {
  PublishSecondVersion();
  const std::string code = std::string(kRoot) + "/Code/2/Hotfix.bytes";
  const std::string list = std::string(kRoot) + "/AssetBundles/Dev/Windows/version.bytes";
  const std::pair<const char*, std::function<void(FaultServer&)>> cases[] = {
      {"module of another hash", [&](FaultServer& s) { s.Serve(code, boottest::Read(folders.pub() / code.substr(1)), Fault::WrongBytes); }},
      {"module truncated", [&](FaultServer& s) { s.Serve(code, boottest::Read(folders.pub() / code.substr(1)), Fault::Truncate); }},
      {"list 500", [&](FaultServer& s) { s.Serve(list, "", Fault::WrongStatus); }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    Serve(spoil);
    ASSERT_NO_FATAL_FAILURE(RunLaunch());
    EXPECT_TRUE(last.entered) << last.tip;
    EXPECT_FALSE(last.refused.empty());
    EXPECT_EQ(InUse(), v1) << "the database, list or record of version 2 went in beside version 1";
    EXPECT_FALSE(fs::exists(folders.data() / framework::DllHelper::kBadName)) << "a refused download is never kept";
  }
  // The same publication served whole goes in whole.
  Serve();
  ASSERT_NO_FATAL_FAILURE(RunLaunch());
  EXPECT_TRUE(last.entered) << last.tip;
  EXPECT_EQ(boottest::Read(folders.data() / FrameDefine::GAME_VERSION_NAME),
            boottest::Read(folders.root() / "GameResVersion_1.dat"));
  EXPECT_NE(InUse(), v1);
  for (size_t i = 0; i < v1.size(); ++i) {
    SCOPED_TRACE(InstallSet::Names()[i]);
    EXPECT_EQ(boottest::Read(folders.data() / InstallSet::PreviousPath(InstallSet::Names()[i])), v1[i])
        << "version 1 is kept whole as the previous set";
  }
}

TEST_F(InstalledSet, AModuleFailingItsFirstStartGoesBackToThePreviousSetWhole) {
  PublishSecondVersion("error('broken on purpose')");
  Serve();
  ASSERT_NO_FATAL_FAILURE(RunLaunch());
  EXPECT_TRUE(last.entered) << last.tip;
  EXPECT_TRUE(last.rolledBack);
  EXPECT_EQ(InUse(), v1) << "module, database, list and record of version 1 together";
  EXPECT_TRUE(fs::exists(folders.data() / framework::DllHelper::kBadName));

  // The next start does not install the same failing publication again.
  const std::string code = std::string(kRoot) + "/Code/2/Hotfix.bytes";
  const int fetched = server.Hits(code);
  ASSERT_NO_FATAL_FAILURE(RunLaunch());
  EXPECT_TRUE(last.entered) << last.tip;
  EXPECT_FALSE(last.rolledBack);
  EXPECT_EQ(server.Hits(code), fetched);
  EXPECT_EQ(InUse(), v1);
}

TEST_F(InstalledSet, AnApplicationUpdateNeverFallsBackToTheOldApplicationsModule) {
  // The first launch entered, so its module is kept as the good copy. The new application brings
  // a packaged module that fails.
  ASSERT_TRUE(fs::exists(folders.data() / framework::DllHelper::kGoodName));
  const std::string oldModule = boottest::Read(folders.data() / FrameDefine::DllName);
  folders.SetAppVersion(2);
  boottest::Write(folders.packaged() / "PreloadData/a.bytes",
                  "ZEPHPREFIX-0123456789local M = {}\nfunction M.Start() error('broken on purpose') end\n"
                  "return { ETHotfix = { HotfixInit = M } }\n");
  Launch l(folders, server.BaseUrl());
  l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
  platform::SetReachability(platform::NetworkReachability::NotReachable);
  l.Start();
  ASSERT_TRUE(l.RunUntilFinished());
  EXPECT_FALSE(l.report().rolledBack) << "the old application's module was entered";
  EXPECT_FALSE(l.report().entered);
  EXPECT_FALSE(fs::exists(folders.data() / framework::DllHelper::kGoodName));
  EXPECT_NE(boottest::Read(folders.data() / FrameDefine::DllName), oldModule);
}

}  // namespace
