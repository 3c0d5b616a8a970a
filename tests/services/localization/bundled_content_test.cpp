// The downloadable copies as the resource manager serves them from packaged bundles: the "lang"
// bundle switches languages by asset name, and the loading page's "desc_loading" / "res_loading"
// pair answers the UI package by its name, whose description the toolkit reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/event/app_event.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "platform/io/bundle_reader.h"
#include "platform/io/bundle_writer.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "platform/io/packaged_files.h"
#include "platform/io/writable_store.h"
#include "platform/main_thread_queue.h"
#include "platform/uikit/button.h"
#include "platform/uikit/ui_system.h"
#include "services/localization/language_setting.h"
#include "tests/support/temp_dir.h"

namespace services {
namespace {

const std::filesystem::path kRemote = std::filesystem::path(ZEPH_SOURCE_DIR) / "content" / "remote";

// Reads in binary so that the hashes below are taken over the exact bytes. A file that can't be
// opened gives an empty string instead of an error.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds a small packaged tree from the real remote content for each test and starts the resource
// manager on it in bundle mode. The manager is given raw pointers to packaged, store and queue.
// TearDown resets it before these members are destroyed.
class BundledContent : public testing::Test {
 protected:
  void SetUp() override {
    platform::uikit::UiSystem::ResetForTests();
    LanguageSetting::ResetForTests();
    framework::ResourcesMgrService::ResetForTests();
    // The bundles publish.json names, packaged (kind 1), as the publisher lays them out.
    const auto publish = nlohmann::json::parse(ReadFile(kRemote / "publish.json"));
    const auto folder = dir.path() / "packaged" / "AssetBundles" / "Windows";
    std::filesystem::create_directories(folder);
    nlohmann::json items = nlohmann::json::array();
    for (const auto& b : publish["bundles"]) {
      const std::string name = b["name"];
      if (name != "lang" && name != "desc_loading" && name != "res_loading") continue;
      platform::BundleWriter writer;
      for (const auto& a : b["assets"]) writer.Add(a.get<std::string>(), ReadFile(kRemote / a.get<std::string>()));
      // The final name contains the hash of the finished archive, so the bundle is written under a
      // temporary name, hashed and then renamed to, for instance, lang$ followed by the MD5 and
      // .dat.
      const auto tmp = dir.path() / (name + ".zip");
      std::string error;
      ASSERT_TRUE(writer.WriteTo(tmp, &error)) << error;
      const std::string bytes = ReadFile(tmp);
      const std::string md5 = platform::Md5Hex(bytes);
      std::filesystem::rename(tmp, folder / (name + "$" + md5 + ".dat"));
      // The MD5 here has to equal the one in the file name, and both hashes and the size describe
      // the finished archive, not the assets inside it.
      items.push_back({{"ItemName", name}, {"MD5", md5}, {"SHA256", platform::Sha256Hex(bytes)}, {"AssetPathType", 1},
                       {"size", bytes.size()}, {"AssetsList", b["assets"]}});
    }
    // Counting here makes a bundle that was renamed or dropped in publish.json fail at once,
    // instead of as a puzzling load error later.
    ASSERT_EQ(items.size(), 3u) << "publish.json lists lang, desc_loading and res_loading";
    const nlohmann::json list = {{"Count", items.size()}, {"VersionNubmer", "1"}, {"AssetBundleVersionItems", items}};
    // The list is stored gzip-compressed, and the unnamed stream is closed before the manager
    // starts.
    std::ofstream(folder / "local_version.bytes", std::ios::binary) << platform::GzipDeflate(list.dump());

    packaged = std::make_unique<platform::PackagedFiles>(dir.path() / "packaged");
    store = std::make_unique<platform::WritableStore>(dir.path() / "data");
    framework::ResourcesConfig config;
    config.mode = framework::AssetLoadType::Assetbundle;
    config.packaged = packaged.get();
    config.store = store.get();
    config.queue = &queue;
    auto& mgr = framework::ResourcesMgrService::Instance();
    mgr.Configure(config);
    mgr.Init();
    // A fatal failure returns from SetUp, so the next line never runs on a null loader.
    ASSERT_NE(mgr.resourcesLoad(), nullptr);
    mgr.resourcesLoad()->MappingRes();
  }
  void TearDown() override {
    framework::ResourcesMgrService::ResetForTests();
    LanguageSetting::ResetForTests();
    platform::uikit::UiSystem::ResetForTests();
  }

  // Declared first and therefore destroyed last, after the objects that work on files inside it.
  testsupport::TempDir dir;
  std::unique_ptr<platform::PackagedFiles> packaged;
  std::unique_ptr<platform::WritableStore> store;
  platform::MainThreadQueue queue;
};

TEST_F(BundledContent, LanguagesSwitchFromTheLangBundle) {
  auto& ls = LanguageSetting::Instance();
  // The false argument asks for the copy from the resource manager instead of the built-in one.
  ls.SetGameLanguage("en_us", false);
  // An empty table would give the same answer, because a missing key is returned as it is. The
  // Chinese text further down proves that a table was loaded.
  EXPECT_EQ(ls.GetText("Match point"), "Match point");
  EXPECT_EQ(*platform::uikit::UiSystem::Instance().strings().Find("node_select", "btn_oversea"), "Overseas");
  ls.SetGameLanguage("zh_cn", false);
  EXPECT_EQ(ls.GetText("Match point"), "赛点");
  EXPECT_EQ(*platform::uikit::UiSystem::Instance().strings().Find("node_select", "btn_oversea"), "海外节点");
}

TEST_F(BundledContent, TheLoadingPagePackageComesFromItsBundlePair) {
  auto bundles = framework::ResourcesMgrService::Instance().LoadUIPackage("启动页面");
  ASSERT_NE(bundles, nullptr);
  // The description and the resources come as two separate bundles, and the page needs both.
  ASSERT_TRUE(bundles->desc && bundles->res);
  ASSERT_FALSE(bundles->desc->Names().empty());
  // The description is the first asset in its bundle, so the test need not know the name it was
  // stored under.
  const auto desc = bundles->desc->Read(bundles->desc->Names().front());
  ASSERT_TRUE(desc);
  auto& ui = platform::uikit::UiSystem::Instance();
  // The package has to be registered before an object can be created from it by name.
  ASSERT_NE(ui.AddPackageFromBytes(*desc), nullptr);
  auto page = ui.CreateObject("启动页面", "启动页面窗口");
  ASSERT_NE(page, nullptr);
  // The dots separate levels, so this finds the button inside the component comp_root_node.
  EXPECT_NE(page->GetChildByPath("comp_root_node.btn_internal"), nullptr);
}

}  // namespace
}  // namespace services
