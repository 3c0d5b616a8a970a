// Interface elements drawn from kept pixels look like the same elements drawn as their own
// geometry, and a change to an element shows in the very next frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/frame_renderer.h"
#include "app/window/glyph_atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "tests/window/hidden_window_suite.h"
#include "tests/window/scene_fixture.h"

namespace {

using app::window::FrameRenderer;

// Kept pixels are premultiplied in 8 bits: a level or two apart from drawing the geometry itself.
constexpr int kTolerance = 3;

struct Difference {
  int largest = 0;  // per channel, 0 … 255
  long pixels = 0;  // pixels that differ by more than the tolerance
};

Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Difference d;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
    d.largest = std::max(d.largest, worst);
    if (worst > kTolerance) ++d.pixels;
  }
  return d;
}

// A bold text with a shadow, a button with its face, a partly filled rounded bar and a portrait
// (drawn within a clip rectangle of its own).
struct Interface {
  engine::Text* text = nullptr;
  engine::Button* button = nullptr;
  engine::Image* bar = nullptr;
  engine::Image* portrait = nullptr;
  static constexpr int kElements = 4;
};

class WindowElementCache : public windowtest::HiddenWindowSuite<WindowElementCache>, public windowtest::SceneFixture {
 protected:
  void SetUp() override {
    HiddenWindowSuite::SetUp();
      std::string error;
    renderer_ = std::make_unique<FrameRenderer>(1, app::window::GlyphAtlas::DefaultFontPath());
    ASSERT_TRUE(renderer_->Init(error)) << error;
    eng->SetDrawHook([this] { renderer_->Draw(*eng); });
  }
  void TearDown() override { eng->SetDrawHook(nullptr); }

  Interface BuildInterface() {
    Interface ui;
    ui.text = Element("Score", {0.5f, 0.6f}, {900, 200})->AddComponent<engine::Text>("Score 12", 110.0f);
    ui.text->shadowColor = {0.0f, 0.0f, 0.0f, 0.6f};
    ui.text->color = {1.0f, 0.85f, 0.3f, 1.0f};
    ui.button = Element("Play", {0.5f, 0.4f}, {420, 140})->AddComponent<engine::Button>("Play", nullptr);
    ui.bar = Element("Bar", {0.5f, 0.25f}, {700, 56})
                 ->AddComponent<engine::Image>(engine::Color{0.3f, 0.8f, 0.4f, 0.8f}, engine::ImageShape::RoundedRect);
    ui.bar->SetFillAmount(0.45f);
    ui.portrait = Element("Portrait", {0.3f, 0.8f}, {220, 260})
                      ->AddComponent<engine::Image>(engine::Color{0.2f, 0.4f, 0.9f, 1.0f}, engine::ImageShape::Portrait);
    return ui;
  }
  const std::vector<uint8_t>& Frame() {
    eng->RunFrame(1.0 / 60.0);
    renderer_->target().ReadPixels(pixels_);
    return pixels_;
  }
  // The current interface drawn as its own geometry, the cache left as it was found.
  std::vector<uint8_t> Uncached() {
    auto& cache = renderer_->interfaceView().cache();
    cache.SetEnabled(false);
    std::vector<uint8_t> out = Frame();
    cache.SetEnabled(true);
    return out;
  }
  const app::window::ElementCache::Stats& Stats() const { return renderer_->interfaceView().cache().stats(); }

  std::unique_ptr<FrameRenderer> renderer_;
  std::vector<uint8_t> pixels_;
};

TEST_F(WindowElementCache, KeptElementsGiveThePixelsOfTheirGeometryAndEveryChangeShowsTheNextFrame) {
  Interface ui = BuildInterface();
  struct Change {
    const char* what;
    std::function<void(Interface&)> apply;
  };
  const std::vector<Change> changes = {
      {"text", [](Interface& t) { t.text->text = "Score 13"; }},
      {"colour", [](Interface& t) { t.text->color = {0.3f, 0.9f, 1.0f, 1.0f}; }},
      {"size", [](Interface& t) { t.text->fontSize = 96.0f; }},
      {"shadow", [](Interface& t) { t.text->shadowColor = {0.6f, 0.0f, 0.0f, 0.9f}; }},
      {"position", [](Interface& t) { t.text->gameObject().GetComponent<engine::UiRect>()->offset.x += 3.0f; }},
      {"label", [](Interface& t) { t.button->label = "Stop"; }},
      {"group alpha", [](Interface& t) { t.button->gameObject().AddComponent<engine::CanvasGroup>()->alpha = 0.5f; }},
      {"short fill", [](Interface& t) { t.bar->SetFillAmount(0.04f); }},
      {"portrait", [](Interface& t) { t.portrait->color = {0.9f, 0.3f, 0.2f, 1.0f}; }},
      {"fill", [](Interface& t) { t.bar->SetFillAmount(0.6f); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const std::vector<uint8_t> first = Frame();
    ASSERT_EQ(Stats().direct, Interface::kElements) << "elements first seen are drawn as their geometry";
    const std::vector<uint8_t> kept = Frame();
    ASSERT_EQ(Stats().fromCache, Interface::kElements) << "every element comes from kept pixels";
    ASSERT_EQ(Stats().direct, 0);
    const Difference same = Compare(first, kept);
    EXPECT_EQ(same.pixels, 0) << "largest difference " << same.largest;

    change.apply(ui);
    const std::vector<uint8_t> changed = Frame();
    EXPECT_GT(Stats().direct, 0) << "the changed element is drawn anew";
    EXPECT_GT(Compare(kept, changed).pixels, 50) << "the change shows";
    const Difference fresh = Compare(changed, Uncached());
    EXPECT_EQ(fresh.pixels, 0) << "largest difference " << fresh.largest;
  }
}

// A text that changes every other frame fills the texture again and again; each value drawn
// from kept pixels matches the same value drawn as its geometry the frame before, and what is
// kept stays bounded.
TEST_F(WindowElementCache, ATextChangingAllTheTimeStaysRightAndBounded) {
  auto* counter = Element("Counter", {0.5f, 0.5f}, {1000, 400})->AddComponent<engine::Text>("", 200.0f);
  counter->shadowColor = {0.0f, 0.0f, 0.0f, 0.5f};
  size_t mostKept = 0;
  int keptLater = 0;
  constexpr int kValues = 400;
  for (int value = 0; value < kValues; ++value) {
    counter->text = "Count " + std::to_string(1000 + value);
    const std::vector<uint8_t> first = Frame();
    ASSERT_EQ(Stats().fromCache, 0) << value;
    Frame();
    mostKept = std::max(mostKept, Stats().kept);
    if (Stats().fromCache == 1 && value >= kValues / 2) ++keptLater;
    const Difference d = Compare(first, pixels_);
    ASSERT_EQ(d.pixels, 0) << "value " << value << ", largest difference " << d.largest;
  }
  EXPECT_GT(keptLater, 0) << "the texture's room is won back once it is full";
  EXPECT_LE(mostKept, 70u) << "elements not drawn for a while are dropped";
}

}  // namespace
