// `zeph play` starts through the boot scene: the loading page is drawn over the boot scene's frames,
// then the module loads the match and the page is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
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
#include "tests/support/servers/fault_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"
#include "framework/boot/game_start_entity.h"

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
  }
  void Prepare(const app::BootOptions& bo) {
    std::string error;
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
  app::BootOptions bo;
  bo.offline = true;
  ASSERT_NO_FATAL_FAILURE(Prepare(bo));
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

// A road that fails (the resource list answered 500 by a hostile server in front of the game's
// own publication) still lets the window enter the match with what is stored and packaged.
TEST_F(WindowBoot, AFailedResourceListStillEntersTheMatch) {
  namespace fs = std::filesystem;
  testsupport::TempDir pub;
  tools::PublishOptions publish;
  publish.content = fs::path(ZEPH_SOURCE_DIR) / "content/remote";
  publish.out = pub.path();
  publish.builtin = fs::path(ZEPH_SOURCE_DIR) / "content/builtin";
  publish.validForSeconds = 10ll * 365 * 24 * 3600;
  tools::PublishReport report;
  std::string error;
  ASSERT_TRUE(tools::Publish(publish, report, error)) << error;
  testsupport::FaultServer server;
  ASSERT_TRUE(server.ok());
  for (const auto& e : fs::recursive_directory_iterator(pub.path())) {
    if (!e.is_regular_file()) continue;
    const std::string path = "/" + fs::relative(e.path(), pub.path()).string();
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const bool list = path.ends_with("/Windows/version.bytes");
    server.Serve(path, bytes.str(), list ? testsupport::Fault::WrongStatus : testsupport::Fault::None);
  }
  app::BootOptions bo;
  bo.remote = server.BaseUrl();
  bo.headless = false;
  ASSERT_NO_FATAL_FAILURE(Prepare(bo));
  const auto start = std::chrono::steady_clock::now();
  while (!boot_.finished() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    Step();
    framework::GameStartEntity::Instance().AnswerNodeChoice("btn_internal");  // the player's press
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(boot_.entered()) << boot_.report().tip;
  std::string refused;
  for (const auto& [file, why] : boot_.report().refused) refused += file + ": " + why + "\n";
  EXPECT_NE(refused.find("version.bytes"), std::string::npos) << refused;
  Step();
  EXPECT_EQ(eng_->scene().name(), "Game scene");
}

}  // namespace
