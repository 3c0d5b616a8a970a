// The loading page drawn for real into a hidden window: the bar's fill, the version texts, the
// overlays by their state controllers, and presses that reach the buttons' click handlers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/game_window.h"
#include "tests/window/hidden_window_suite.h"
#include "app/window/gl_api.h"
#include "app/window/loading_page_view.h"
#include "app/window/png_writer.h"
#include "app/window/render_target.h"
#include "platform/uikit/button.h"
#include "platform/uikit/progress_bar.h"
#include "platform/uikit/text_field.h"
#include "platform/uikit/ui_system.h"
#include "tests/support/temp_dir.h"

namespace {

namespace uikit = platform::uikit;
using app::window::LoadingPageView;
using app::window::RenderTarget;

using windowtest::kHeight;
using windowtest::kWidth;

// Builds the loading page from its UI package, draws it off screen and checks the pixels read back
// and the clicks that reach its buttons. SetUp makes page, view and target; a test then changes
// the page, calls Draw, and measures the copy in pixels through Pixel, Screen and BrightPixels.
// That copy changes only in Draw, so a change to the page must be followed by Draw before it is
// measured. Presses go to the view in the same top-left window coordinates that Screen returns.
class WindowLoadingPage : public windowtest::HiddenWindowSuite<WindowLoadingPage> {
 protected:
  void SetUp() override {
    HiddenWindowSuite::SetUp();
    // Page and view stay null when the base has already ended the test; TearDown still works then,
    // because resetting an empty pointer does nothing.
    if (Ended()) return;
    // The UI system is one instance for the whole process, so it is reset before and after each
    // test to keep packages and root children from carrying over.
    uikit::UiSystem::ResetForTests();
    auto& ui = uikit::UiSystem::Instance();
    ui.config().SetContentScaleFactor(1080, 1920);
    ASSERT_NE(ui.AddPackage("UI/启动页面/启动页面"), nullptr);
    page = ui.CreateObject("启动页面", "启动页面窗口");
    ASSERT_NE(page, nullptr);
    page->sortingOrder = 200;
    page->MakeFullScreen();
    ui.root().AddChild(page);
    view = std::make_unique<LoadingPageView>();
    ASSERT_TRUE(view->ok());
    target.Resize(kWidth, kHeight, 1);
  }
  void TearDown() override {
    view.reset();
    page.reset();
    uikit::UiSystem::ResetForTests();
  }

  void Draw() {
    target.BindResolved();
    glViewport(0, 0, kWidth, kHeight);
    // Cleared to black so that nothing of an earlier Draw is counted when a text has been emptied
    // or an overlay hidden.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->Draw(*page, target);
    target.ReadPixels(pixels);
  }
  // 0 … 1, pixel (x, y) from the top-left.
  glm::vec3 Pixel(int x, int y) const {
    // Four bytes per pixel, rows from the top: in a window 540 wide, pixel (3, 2) starts at byte
    // (2 * 540 + 3) * 4 = 4332. Nothing checks the range, so callers must stay inside the window
    // and have drawn once.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
  }
  // An element's rectangle on screen (the page fills the screen).
  uikit::Rect Screen(const uikit::Element& e, glm::vec2 origin = glm::vec2(0.0f)) const {
    // An element's rect is relative to its parent, so a nested element needs its parent's position
    // as origin, in page units. With a scale of 0.5, an element at x 100 in a parent at x 40 lands
    // at 70.
    const float k = view->scale();
    return {(origin.x + e.rect().x) * k, (origin.y + e.rect().y) * k, e.rect().width * k, e.rect().height * k};
  }
  // Counts near-white pixels, with all three channels above 0.72, which means bytes of 184 or
  // more.
  int BrightPixels(const uikit::Rect& r) const {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
        if (glm::all(glm::greaterThan(Pixel(x, y), glm::vec3(0.72f)))) ++n;
    return n;
  }
  void Save(const std::string& name) {
    const char* shots = std::getenv("ZEPH_SHOT_DIR");
    const std::filesystem::path dir = shots && *shots ? std::filesystem::path(shots) : tmp.path();
    ASSERT_TRUE(app::window::PngWriter::Write((dir / name).string(), kWidth, kHeight, pixels));
  }
  template <class T>
  std::shared_ptr<T> Find(const char* path) const {
    // Null when the element has another type than T, so a changed package shows up as a failed
    // assertion where the result is checked.
    return std::dynamic_pointer_cast<T>(page->GetChildByPath(path));
  }

  testsupport::TempDir tmp;
  std::shared_ptr<uikit::Component> page;
  std::unique_ptr<LoadingPageView> view;
  RenderTarget target;
  std::vector<uint8_t> pixels;
};

TEST_F(WindowLoadingPage, BarFillsToItsValueAndTheVersionsAreDrawn) {
  auto bar = Find<uikit::ProgressBar>("progress_update");
  auto local = Find<uikit::TextField>("text_local_version");
  auto remote = Find<uikit::TextField>("text_remote_version");
  ASSERT_TRUE(bar && local && remote);
  bar->SetValue(40);
  local->SetVar("version", "1 . 3 . 2 . 7");
  local->FlushVars();
  remote->SetVar("version", "1 . 4 . 2 . 9");
  remote->FlushVars();
  Find<uikit::TextField>("text_tips")->SetText("progress : 40%  speed : 512");
  Draw();
  Save("loading_page_40.png");
  EXPECT_NEAR(view->scale(), 0.5f, 1e-6f);

  // Along a row through the lower half of the bar (below its gloss): the fill's colours up to
  // 40 % of its width, the dark track after.
  const uikit::Rect r = Screen(*bar);
  const int y = static_cast<int>(r.y + r.height * 0.7f);
  const glm::vec3 from(bar->color), to(bar->fillColorEnd);
  int lastFill = -1, fillPixels = 0, trackPixels = 0;
  // Half the bar's height is left out at either end, so the shape of the ends does not affect the
  // counts.
  const int x0 = static_cast<int>(r.x + r.height * 0.5f), x1 = static_cast<int>(r.x + r.width - r.height * 0.5f);
  for (int x = x0; x < x1; ++x) {
    // The gradient runs over the whole bar, not just the filled part, and is taken at the pixel's
    // centre: with r.x 20 and width 500, pixel 219 gives 199.5 / 500 = 0.399.
    const glm::vec3 want = glm::mix(from, to, (static_cast<float>(x) + 0.5f - r.x) / r.width);
    const glm::vec3 px = Pixel(x, y);
    if (glm::all(glm::lessThan(glm::abs(px - want), glm::vec3(0.12f)))) {
      lastFill = x;
      ++fillPixels;
    } else if (glm::length(px) < 0.45f) {
      ++trackPixels;
    }
  }
  // The right edge of the last matching pixel: 219 + 1 - 20 = 200 of 500 gives 0.40. With no match
  // lastFill stays -1 and the result cannot come near 0.40.
  const float filled = (static_cast<float>(lastFill) + 1.0f - r.x) / r.width;
  EXPECT_NEAR(filled, 0.40f, 0.02f);
  // One stray match could set lastFill, so the number of matches is checked too; the bound is
  // below 40 % because the left end was left out.
  EXPECT_GT(fillPixels, static_cast<int>(r.width * 0.3f)) << "the filled part is the fill's colour throughout";
  EXPECT_GT(trackPixels, static_cast<int>(r.width * 0.5f)) << "the rest is the track";

  // Text pixels where the versions are; none once the texts are empty.
  const int localText = BrightPixels(Screen(*local)), remoteText = BrightPixels(Screen(*remote));
  EXPECT_GT(localText, 60);
  EXPECT_GT(remoteText, 60);
  local->SetText("");
  remote->SetText("");
  Draw();
  EXPECT_LT(BrightPixels(Screen(*local)), localText / 10);
  EXPECT_LT(BrightPixels(Screen(*remote)), remoteText / 10);
}

TEST_F(WindowLoadingPage, OverlaysShowByTheirControllersAndTheirButtonsTakeThePresses) {
  auto nodes = Find<uikit::Component>("comp_root_node");
  auto internal = Find<uikit::Button>("comp_root_node.btn_internal");
  ASSERT_TRUE(nodes && internal);
  int clicks = 0;
  internal->AddClickHandler([&](uikit::Button&) { ++clicks; });
  Draw();
  const uikit::Rect b = Screen(*internal, {nodes->rect().x, nodes->rect().y});
  const glm::vec2 centre(b.x + b.width * 0.5f, b.y + b.height * 0.5f);
  // Taken near the top edge, away from the middle of the button, and read again at the same point
  // once the overlay shows.
  const glm::vec3 hidden = Pixel(static_cast<int>(centre.x), static_cast<int>(b.y + 4));
  view->PointerDown(centre);
  view->PointerUp(centre);
  EXPECT_EQ(clicks, 0) << "a hidden overlay takes no press";

  ASSERT_TRUE(page->GetController("state_node_select")->SetSelectedIndex(1));
  Draw();
  Save("loading_page_nodes.png");
  const glm::vec3 face = Pixel(static_cast<int>(centre.x), static_cast<int>(b.y + 4));
  EXPECT_LT(glm::length(face - glm::vec3(internal->color)), 0.2f) << "the node button's face";
  // Proves that the earlier press met a hidden button: the same point looked different then.
  EXPECT_GT(glm::length(face - hidden), 0.2f);
  view->PointerDown(centre);
  view->PointerUp({centre.x, centre.y + 300.0f});  // released elsewhere: no click
  EXPECT_EQ(clicks, 0);
  view->PointerDown(centre);
  view->PointerUp(centre);
  EXPECT_EQ(clicks, 1);
  // The page's own button below the overlay's shade is covered.
  auto start = Find<uikit::Button>("btn_start_game");
  int startClicks = 0;
  start->AddClickHandler([&](uikit::Button&) { ++startClicks; });
  page->GetController("state_start")->SetSelectedIndex(1);
  Draw();
  const uikit::Rect s = Screen(*start);
  view->PointerDown({s.x + s.width * 0.5f, s.y + s.height * 0.5f});
  view->PointerUp({s.x + s.width * 0.5f, s.y + s.height * 0.5f});
  EXPECT_EQ(startClicks, 0);

  page->GetController("state_node_select")->SetSelectedIndex(0);
  page->GetController("state_show_net")->SetSelectedIndex(1);
  Find<uikit::TextField>("comp_net_tips.text_content")->SetText("本次更新数据12.5MB,当前处于移动网络数据，是否继续更新?");
  Draw();
  Save("loading_page_net.png");
  auto goon = Find<uikit::Button>("comp_net_tips.btn_goon");
  int goOn = 0;
  goon->AddClickHandler([&](uikit::Button&) { ++goOn; });
  // No origin is passed for this nested button, so the position holds only while comp_net_tips
  // lies at the page's origin.
  const uikit::Rect g = Screen(*goon);
  view->PointerDown({g.x + g.width * 0.5f, g.y + g.height * 0.5f});
  view->PointerUp({g.x + g.width * 0.5f, g.y + g.height * 0.5f});
  EXPECT_EQ(goOn, 1);
  // Hidden between the press and the release (before the next drawing): no click.
  view->PointerDown({g.x + g.width * 0.5f, g.y + g.height * 0.5f});
  // No Draw comes between this and the release, so the release itself has to notice that the
  // button is hidden; the count stays at the 1 from the click before.
  page->GetController("state_show_net")->SetSelectedIndex(0);
  view->PointerUp({g.x + g.width * 0.5f, g.y + g.height * 0.5f});
  EXPECT_EQ(goOn, 1);
}

}  // namespace
