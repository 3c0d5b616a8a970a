// The loading page's package as shipped: every element the start-up flow looks up, of its kind,
// with its controllers, laid out for screens of other shapes, and the bundled copy in step.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/uikit/button.h"
#include "platform/uikit/image_loader.h"
#include "platform/uikit/progress_bar.h"
#include "platform/uikit/text_field.h"
#include "platform/uikit/ui_system.h"

namespace platform::uikit {
namespace {

// Built from the source directory the build passes in, so the tests read the shipped content
// whatever the working directory is.
const std::filesystem::path kContent = std::filesystem::path(ZEPH_SOURCE_DIR) / "content";

// Reads raw bytes, with no newline conversion, so two files can be compared exactly. A file that
// cannot be opened gives an empty string and no error.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own UiSystem and a fresh page from the built-in package. A failed assertion
// in SetUp keeps the test body from running, so the tests use page without checking it.
class LoadingPagePackage : public testing::Test {
 protected:
  void SetUp() override {
    // AddPackage takes a path below content/builtin, without the .json; CreateObject takes the
    // package's name and then the component's.
    ASSERT_NE(ui.AddPackage("UI/启动页面/启动页面"), nullptr);
    page = ui.CreateObject("启动页面", "启动页面窗口");
    ASSERT_NE(page, nullptr);
  }
  // Declared before page, so page is released first, while the UiSystem that made it still exists.
  UiSystem ui{kContent};
  std::shared_ptr<Component> page;
};

TEST_F(LoadingPagePackage, HoldsEveryElementOfThePageWithItsKind) {
  struct Case {
    const char* path;
    ElementKind kind;
  };
  // A dot in a path steps into a nested component: comp_net_tips.btn_goon is the child btn_goon of
  // comp_net_tips.
  const Case cases[] = {
      {"loader_bg", ElementKind::ImageLoader},
      {"text_tips", ElementKind::Text},
      {"progress_update", ElementKind::ProgressBar},
      {"comp_net_tips", ElementKind::Component},
      {"comp_net_tips.btn_set_net", ElementKind::Button},
      {"comp_net_tips.btn_goon", ElementKind::Button},
      {"comp_net_tips.text_content", ElementKind::Text},
      {"btn_start_game", ElementKind::Button},
      {"text_local_version", ElementKind::Text},
      {"text_remote_version", ElementKind::Text},
      {"text_remote_node", ElementKind::Text},
      {"comp_root_node", ElementKind::Component},
      {"comp_root_node.btn_internal", ElementKind::Button},
      {"comp_root_node.btn_oversea", ElementKind::Button},
  };
  for (const Case& c : cases) {
    auto el = page->GetChildByPath(c.path);
    ASSERT_NE(el, nullptr) << c.path;
    EXPECT_EQ(el->kind(), c.kind) << c.path;
  }
  // These three texts are filled in through variables, while text_tips is a plain text set as a
  // whole.
  for (const char* name : {"text_local_version", "text_remote_version", "text_remote_node"})
    EXPECT_TRUE(page->GetChildAs<TextField>(name)->templateVars()) << name;
  EXPECT_FALSE(page->GetChildAs<TextField>("text_tips")->templateVars());
  auto bar = page->GetChildAs<ProgressBar>("progress_update");
  EXPECT_EQ(bar->min(), 0.0);
  EXPECT_EQ(bar->max(), 100.0);
  // Nested buttons are found from the page too (the flow looks them up by name).
  EXPECT_EQ(page->FindDescendant("btn_goon"), page->GetChildByPath("comp_net_tips.btn_goon"));
}

TEST_F(LoadingPagePackage, StateControllersShowTheOverlaysOnPageOne) {
  for (const char* name : {"state_show_net", "state_node_select", "state_start"}) {
    const Controller* c = page->GetController(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->pageCount(), 2) << name;
    // Index 0 is the state with the overlay hidden; index 1 shows it.
    EXPECT_EQ(c->selectedIndex(), 0) << name;
  }
  auto tips = page->GetChild("comp_net_tips");
  auto nodes = page->GetChild("comp_root_node");
  EXPECT_FALSE(tips->shown());
  EXPECT_FALSE(nodes->shown());
  EXPECT_FALSE(page->GetChild("btn_start_game")->shown());
  // Each overlay follows its own controller: showing the network tips must leave the node choice
  // hidden.
  ASSERT_TRUE(page->GetController("state_show_net")->SetSelectedIndex(1));
  EXPECT_TRUE(tips->shown());
  EXPECT_FALSE(nodes->shown());
  ASSERT_TRUE(page->GetController("state_node_select")->SetSelectedIndex(1));
  EXPECT_TRUE(nodes->shown());
  // With two pages the valid indexes are 0 and 1, so 2 is refused and the selection stays at 1.
  EXPECT_FALSE(page->GetController("state_node_select")->SetSelectedIndex(2));
  EXPECT_EQ(page->GetController("state_node_select")->selectedIndex(), 1);
}

TEST_F(LoadingPagePackage, VersionTextsRenderTheirVariables) {
  auto local = page->GetChildAs<TextField>("text_local_version");
  const std::string before = local->text();
  // SetVar stores the value and leaves the shown text alone; FlushVars renders it.
  local->SetVar("version", "1 . 3 . 2 . 7");
  EXPECT_EQ(local->text(), before) << "a variable shows only once refreshed";
  local->FlushVars();
  EXPECT_NE(local->text().find("1 . 3 . 2 . 7"), std::string::npos) << local->text();
  // No brace may be left, so a placeholder without a value must not show through either.
  EXPECT_EQ(local->text().find('{'), std::string::npos) << local->text();
}

TEST_F(LoadingPagePackage, FullScreenOnATallerScreenKeepsTheBottomRowAtTheBottom) {
  page->MakeFullScreen();
  // The width equals the design width, so the scale is 1 and the root gains 2340 - 1920 = 420 in
  // height. What is tied to the bottom moves down by 420, and what is centred by half of that,
  // 210.
  ui.SetScreenSize(1080, 2340);  // 19.5 : 9
  ui.root().AddChild(page);
  EXPECT_EQ(page->rect().height, 2340.0f);
  auto version = page->GetChild("text_remote_version");
  EXPECT_FLOAT_EQ(version->rect().y, version->design.y + 420.0f);
  auto bg = page->GetChild("loader_bg");
  EXPECT_FLOAT_EQ(bg->rect().height, 2340.0f);
  // The overlays grow with the page, and their panels stay centred in it.
  auto nodes = std::static_pointer_cast<Component>(page->GetChild("comp_root_node"));
  EXPECT_FLOAT_EQ(nodes->rect().height, 2340.0f);
  auto button = nodes->GetChild("btn_internal");
  EXPECT_FLOAT_EQ(button->rect().y, button->design.y + 210.0f);
}

TEST(LoadingPageBundle, TheBundledCopyIsTheBuiltInPackage) {
  const std::string builtin = ReadFile(kContent / "builtin/UI/启动页面/启动页面.json");
  const std::string bundled = ReadFile(kContent / "remote/ui/启动页面.json");
  // A missing file reads as empty, so without this check two missing files would count as equal.
  ASSERT_FALSE(builtin.empty());
  EXPECT_EQ(bundled, builtin) << "content/remote/ui/ must be refreshed from content/builtin/UI/";
  // Loads the bundled bytes without a path, and must give the same package name and a page that
  // can be created.
  UiSystem ui(kContent);
  auto pkg = ui.AddPackageFromBytes(bundled);
  ASSERT_NE(pkg, nullptr);
  EXPECT_EQ(pkg->name(), "启动页面");
  EXPECT_NE(ui.CreateObject("启动页面", "启动页面窗口"), nullptr);
}

}  // namespace
}  // namespace platform::uikit
