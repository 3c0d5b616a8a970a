// The editor loader: the path map from the built-in resources, files from the authoring folder,
// and nothing at all in a release environment.

#include <gtest/gtest.h>

#include "engine/assets/builtin_assets.h"
#include "framework/core/game_env.h"
#include "framework/core/resources/resources_editor_loader.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "tests/framework/console_capture.h"
#include "tests/framework/update/update_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace framework;

// Keeps the map under content/builtin and the files it names under authoring, as two separate
// roots in one temporary folder. The loader gets the first through the built-in assets and the
// second as a path.
class EditorLoaderTest : public updatetest::CleanState {
 protected:
  void SetUp() override {
    CleanState::SetUp();
    // Three records but two names: zh_cn comes twice with different paths, so the loader must
    // count 2 and keep lang/zh_cn.json.
    updatetest::WriteFile(tmp.path() / "content/builtin/Config/ResourcesMap.json", R"({"target": [
      {"fileName": "zh_cn", "filePath": "lang/zh_cn.json", "ResourcesPath": "lang/zh_cn"},
      {"fileName": "zh_cn", "filePath": "lang/other.json", "ResourcesPath": "lang/other"},
      {"fileName": "escape", "filePath": "../secret.json", "ResourcesPath": "x"}]})");
    updatetest::WriteFile(tmp.path() / "authoring/lang/zh_cn.json", "{\"a\": 1}");
    updatetest::WriteFile(tmp.path() / "authoring/sounds/click.wav", "RIFF");
    // This file really exists where ../secret.json leads from the authoring folder, so a null
    // answer for "escape" can't be put down to a missing file.
    updatetest::WriteFile(tmp.path() / "secret.json", "secret");
  }
  void TearDown() override {
    SetCurrentGameEnv(GameMakeEnv::Dev);
    CleanState::TearDown();
  }
  // Compares whole lines, prefix included, and is satisfied by one match anywhere in the capture;
  // it doesn't check order or repeats.
  bool Logged(const frameworktest::ConsoleCapture& log, std::string_view line) {
    for (const auto& l : log.lines())
      if (l.text == line) return true;
    return false;
  }
  // Must stay above builtin, whose initializer already uses this path; members are built in the
  // order they are declared.
  testsupport::TempDir tmp;
  engine::BuiltinAssets builtin{tmp.path() / "content"};
};

TEST_F(EditorLoaderTest, LoadsMappedAndUnmappedPathsFromTheAuthoringFolder) {
  frameworktest::ConsoleCapture log;
  ResourcesEditorLoader loader(builtin, tmp.path() / "authoring");
  loader.Init();
  EXPECT_TRUE(Logged(log, "[Info] ==> 资源映射文件加载成功 总计 = 2"));  // the first record of a name wins
  auto zh = loader.LoadAsset("zh_cn");
  ASSERT_TRUE(zh);
  EXPECT_EQ(zh->Data()->Text(), "{\"a\": 1}");
  // Compares pointers, not contents: a second load has to hand back the response of the first.
  EXPECT_EQ(zh, loader.LoadAsset("zh_cn"));
  EXPECT_EQ(loader.LoadHotfixBytes("zh_cn"), std::optional<std::string>("{\"a\": 1}"));
  auto wav = loader.LoadAsset("sounds/click.wav");  // not mapped: the name is the path
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->Data()->extension, ".wav");
  EXPECT_EQ(loader.LoadAsset("escape"), nullptr);  // a path may not leave the folder
  EXPECT_TRUE(Logged(log, "[Error] ==> Editor下资源加载失败 = escape"));
  EXPECT_EQ(loader.LoadAsset(""), nullptr);

  std::shared_ptr<IResResponse> later;
  // No frame is pumped before the check, so the callback has to run inside this call.
  loader.LoadAssetAsync("sounds/click.wav", [&](std::shared_ptr<IResResponse> r) { later = r; });
  EXPECT_EQ(later, wav);  // cached: at once
}

TEST_F(EditorLoaderTest, MissingMapAndReleaseEnvironmentLoadNothing) {
  frameworktest::ConsoleCapture log;
  // The folder doesn't exist, so Init finds no map. Loading still works afterwards because an
  // unmapped name is taken as a path, though the empty map is reported.
  engine::BuiltinAssets empty(tmp.path() / "nowhere");
  ResourcesEditorLoader noMap(empty, tmp.path() / "authoring");
  noMap.Init();
  EXPECT_TRUE(Logged(log, "[Error] ==> 无法加载资源映射配置文件"));
  EXPECT_TRUE(noMap.LoadAsset("lang/zh_cn.json"));
  EXPECT_TRUE(Logged(log, "[Error] ==> 资源映射文件数量为0"));

  // The map and the authoring file for zh_cn are both present here, so the environment alone
  // accounts for the null answers below.
  SetCurrentGameEnv(GameMakeEnv::Make);
  ResourcesConfig config;
  config.mode = AssetLoadType::Editor;
  config.builtin = &builtin;
  config.editorRoot = tmp.path() / "authoring";
  ResourcesMgrService::Instance().Configure(config);
  ResourcesMgrService::Instance().Init();
  EXPECT_EQ(ResourcesMgrService::Instance().assetBundleResUpdate(), nullptr);
  EXPECT_EQ(ResourcesMgrService::Instance().LoadAsset("zh_cn"), nullptr);
  EXPECT_TRUE(Logged(log, "[Error] ==> Editor下资源加载失败 = zh_cn"));
}

TEST_F(EditorLoaderTest, TheRepositoryMapNamesFilesOfTheAuthoringFolder) {
  // Uses the real content of the source tree, so renaming or removing one of the listed assets
  // without updating the map fails here.
  engine::BuiltinAssets repository(fs::path(ZEPH_SOURCE_DIR) / "content");
  ResourcesEditorLoader loader(repository, fs::path(ZEPH_SOURCE_DIR) / "content" / "remote");
  loader.Init();
  ASSERT_GT(loader.mappedCount(), 0u);
  for (const char* name : {"zh_cn", "en_us", "ui_zh_cn", "ui_en_us", "icon_mapping", "btn_common"})
    EXPECT_TRUE(loader.LoadAsset(name)) << name;
}

}  // namespace
