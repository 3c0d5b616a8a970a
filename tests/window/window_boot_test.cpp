// `zeph play` starts through the boot scene: the loading page is drawn over the boot scene's frames,
// then the module loads the match and the page is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/boot_start.h"
#include "app/game_setup.h"
#include "app/window/frame_renderer.h"
#include "app/window/game_window.h"
#include "tests/window/hidden_window_suite.h"
#include "app/window/glyph_atlas.h"
#include "app/window/loading_page_view.h"
#include "engine/scene/engine.h"
#include "tests/support/temp_dir.h"

namespace {

using app::window::FrameRenderer;

using windowtest::kHeight;
using windowtest::kWidth;

class WindowBoot : public windowtest::HiddenWindowSuite<WindowBoot> {
 protected:
  void SetUp() override {
    HiddenWindowSuite::SetUp();
    if (Ended()) return;
    app::BootStart::ResetProcessState();
    std::string error;
    renderer_ = std::make_unique<FrameRenderer>(1, app::window::GlyphAtlas::DefaultFontPath());
    ASSERT_TRUE(renderer_->Init(error)) << error;
    view_ = std::make_unique<app::window::LoadingPageView>();
    engine::EngineOptions eo;
    eo.dataDir = dir_.path();
    eo.screenWidth = kWidth;
    eo.screenHeight = kHeight;
    eng_ = std::make_unique<engine::Engine>(eo);
    app::RegisterScenes(*eng_);
    eng_->SetDrawHook([this] {
      renderer_->Draw(*eng_);
      if (const auto* page = boot_.page()) view_->Draw(*page, renderer_->target());
    });
    app::BootOptions bo;
    bo.offline = true;
    ASSERT_TRUE(boot_.Prepare(*eng_, bo, error)) << error;
  }
  void TearDown() override {
    if (eng_) eng_->SetDrawHook(nullptr);
    view_.reset();
    app::BootStart::ResetProcessState();
  }

  void Step() {
    boot_.Pump(1.0 / 60.0);
    eng_->RunFrame(1.0 / 60.0);
    renderer_->target().ReadPixels(pixels_);
  }
  // Colour at a pixel counted from the top-left, 0 … 1.
  glm::vec3 Pixel(int x, int yFromTop) const {
    const int y = std::clamp(yFromTop, 0, kHeight - 1);
    const uint8_t* px = &pixels_[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
    return glm::vec3(px[0], px[1], px[2]) / 255.0f;
  }

  testsupport::TempDir dir_;
  std::unique_ptr<FrameRenderer> renderer_;
  std::unique_ptr<app::window::LoadingPageView> view_;
  std::unique_ptr<engine::Engine> eng_;
  app::BootStart boot_;
  std::vector<uint8_t> pixels_;
};

TEST_F(WindowBoot, LoadingPageIsDrawnThenTheMatchFollows) {
  Step();
  ASSERT_NE(boot_.page(), nullptr);
  // The page's sky and its blue court cover the (empty) boot scene.
  const glm::vec3 sky = Pixel(60, 60), court = Pixel(200, 560);
  EXPECT_GT(sky.b, sky.r + 0.2f) << sky.r << " " << sky.g << " " << sky.b;
  EXPECT_GT(court.b, court.r + 0.2f) << court.r << " " << court.g << " " << court.b;

  for (int i = 0; i < 600 && !boot_.finished(); ++i) Step();
  ASSERT_TRUE(boot_.entered()) << boot_.report().tip;
  Step();
  EXPECT_EQ(boot_.page(), nullptr);
  EXPECT_EQ(eng_->scene().name(), "Game scene");
  // The clay court of the match where the page's court was, once the scene cover has cleared.
  for (int i = 0; i < 60; ++i) Step();
  const glm::vec3 clay = Pixel(200, 560);
  EXPECT_GT(clay.r, clay.b + 0.2f) << clay.r << " " << clay.g << " " << clay.b;
}

}  // namespace
