#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/autoplay_bot.h"
#include "app/game_setup.h"
#include "app/window/frame_renderer.h"
#include "app/window/game_window.h"
#include "app/window/glyph_atlas.h"
#include "app/window/run_window.h"
#include "app/window/stand_roof.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/actors/camera_movement.h"
#include "game/actors/player.h"
#include "game/match/ball.h"
#include "game/match/game_manager.h"
#include "game/scenes/match_scene_values.h"
#include "game/shared/match_info.h"
#include "game/shared/scene_names.h"
#include "platform/ads/banner_view.h"
#include "tests/support/temp_dir.h"
#include "tests/window/hidden_window_suite.h"

namespace {

using app::window::FrameRenderer;

using windowtest::HaveDisplay;
using windowtest::kHeight;
using windowtest::kWidth;

// Colours compared by hue and brightness, so that lighting may darken or brighten a surface
// without hiding which colour it is.
bool SameHue(const glm::vec3& pixel, const glm::vec3& expected, float minCos = 0.99f) {
  if (glm::length(pixel) < 1e-3f) return false;
  return glm::dot(glm::normalize(pixel), glm::normalize(expected)) >= minCos;
}
float Brightness(const glm::vec3& pixel, const glm::vec3& expected) { return glm::length(pixel) / glm::length(expected); }

// Two read-back frames byte by byte: how many bytes differ by more than 2 of 255, and the largest
// difference.
struct ByteDifference {
  int differing = 0, worst = 0;
};
ByteDifference CompareBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  ByteDifference r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int d = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    r.worst = std::max(r.worst, d);
    r.differing += d > 2 ? 1 : 0;
  }
  return r;
}

// The real match scene drawn into a hidden 540 × 960 window, a frame of 1/60 s at a time.
class WindowPixels : public windowtest::HiddenWindowSuite<WindowPixels> {
 protected:
  void SetUp() override {
    HiddenWindowSuite::SetUp();
    if (Ended()) return;
    std::string error;
    renderer_ = std::make_unique<FrameRenderer>(1, app::window::GlyphAtlas::DefaultFontPath());
    ASSERT_TRUE(renderer_->Init(error)) << error;
    engine::EngineOptions eo;
    eo.dataDir = dir_.path();
    eo.seed = 11;
    eo.screenWidth = kWidth;
    eo.screenHeight = kHeight;
    eng_ = std::make_unique<engine::Engine>(eo);
    app::RegisterScenes(*eng_);
    eng_->SetDrawHook([this] { renderer_->Draw(*eng_); });
    ASSERT_TRUE(eng_->LoadSceneNow(game::SceneNames::Game));
  }
  void TearDown() override {
    if (eng_) eng_->SetDrawHook(nullptr);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      if (bot_) bot_->Tick(*eng_);
      eng_->RunFrame(1.0 / 60.0);
    }
    renderer_->target().ReadPixels(pixels_);
  }
  // The colour at engine pixel p (origin at the bottom-left), 0 … 1.
  glm::vec3 Pixel(glm::vec2 p) const {
    const int x = std::clamp(static_cast<int>(p.x), 0, kWidth - 1);
    const int y = std::clamp(kHeight - 1 - static_cast<int>(p.y), 0, kHeight - 1);
    const uint8_t* px = &pixels_[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
    return glm::vec3(px[0], px[1], px[2]) / 255.0f;
  }
  glm::vec2 Project(const glm::vec3& world) const {
    const auto* cam = eng_->scene().FindObjectOfType<engine::Camera>();
    return glm::vec2(cam->WorldToScreenPoint(world, kWidth, kHeight));
  }
  template <class T>
  T* Find() const {
    return eng_->scene().FindObjectOfType<T>();
  }

  testsupport::TempDir dir_;
  std::unique_ptr<FrameRenderer> renderer_;
  std::unique_ptr<engine::Engine> eng_;
  std::unique_ptr<app::AutoplayBot> bot_;
  std::vector<uint8_t> pixels_;
};

TEST_F(WindowPixels, CourtShowsTheColourOfEveryScheme) {
  Step(45);  // past the scene's fade-in
  auto* gm = Find<game::GameManager>();
  ASSERT_TRUE(gm && gm->court);
  // Open court between the service line and the player, clear of lines, characters and text.
  const glm::vec2 spot = Project({-2.0f, 0.01f, 6.2f});
  const glm::vec3 chosen = glm::vec3(gm->court->color);
  EXPECT_TRUE(SameHue(Pixel(spot), chosen)) << "the scheme chosen for the match";
  for (const game::ColorScheme& scheme : gm->colorSchemes) {
    gm->court->color = scheme.court;
    Step();
    const glm::vec3 px = Pixel(spot), want = glm::vec3(scheme.court);
    EXPECT_TRUE(SameHue(px, want)) << px.r << " " << px.g << " " << px.b;
    EXPECT_NEAR(Brightness(px, want), 1.0f, 0.25f);
  }
}

TEST_F(WindowPixels, BallIsDrawnWhereTheEngineSaysItIs) {
  bot_ = std::make_unique<app::AutoplayBot>(1.0, 5);
  int checked = 0;
  for (int frame = 0; frame < 1800 && checked < 6; ++frame) {
    Step();
    auto* gm = Find<game::GameManager>();
    engine::GameObject* ball = gm ? gm->newBall() : nullptr;
    if (!ball || !ball->activeInHierarchy() || frame % 7 != 0) continue;
    const game::Ball* script = ball->GetComponent<game::Ball>();
    const glm::vec3 at = ball->transform().position();
    // In flight over the open court, away from the characters and the net, in its own colour.
    const engine::GameObject* kill = eng_->scene().Find("Kill effect");
    if (!script || script->onFire() || (kill && kill->activeInHierarchy())) continue;
    if (std::abs(at.z) < 1.0f || std::abs(at.z) > 7.0f || at.y < 0.3f) continue;
    const glm::vec3 colour = glm::vec3(ball->GetComponent<engine::MeshRenderer>()->sharedMaterial()->color);
    const glm::vec2 centre = Project(at);
    const glm::vec2 aside = Project(at + glm::vec3(1.0f, 0.0f, 0.0f));
    // Under the score and buttons along the top, and beside it still on the screen.
    if (centre.y > kHeight - 150.0f || aside.x < 0.0f || aside.x >= kWidth) continue;
    EXPECT_TRUE(SameHue(Pixel(centre), colour, 0.985f)) << "frame " << frame << " at " << centre.x << "," << centre.y;
    EXPECT_FALSE(SameHue(Pixel(aside), colour, 0.985f)) << "frame " << frame;
    ++checked;
  }
  EXPECT_GE(checked, 3) << "too few rally frames with the ball in the open";
}

TEST_F(WindowPixels, PowerBarFillsOnScreenWhileTheServeBarIsUp) {
  auto* player = Find<game::Player>();
  ASSERT_TRUE(player && player->indicator && player->indicatorFill);
  engine::Image* fill = player->indicatorFill.get();
  const glm::vec3 fillColour(fill->color);
  engine::Vec2 min, extent;
  fill->gameObject().GetComponent<engine::UiRect>()->ScreenRect(kWidth, kHeight, min, extent);
  std::vector<float> seen;
  for (int frame = 0; frame < 600 && seen.size() < 3; ++frame) {
    Step();
    if (!player->indicator->GetBool("Active") || frame < 30) continue;
    const float f = fill->fillAmount();
    // Clear of the flash near the top and of values already measured.
    if (f < 0.15f || f > 0.75f) continue;
    bool fresh = true;
    for (float s : seen) fresh = fresh && std::abs(s - f) > 0.15f;
    if (!fresh) continue;
    int lit = 0;
    const int width = static_cast<int>(extent.x);
    for (int x = 0; x < width; ++x) {
      const glm::vec3 px = Pixel({min.x + static_cast<float>(x) + 0.5f, min.y + extent.y * 0.5f});
      if (glm::all(glm::lessThan(glm::abs(px - fillColour), glm::vec3(0.1f)))) ++lit;
    }
    EXPECT_NEAR(static_cast<float>(lit) / static_cast<float>(width), f, 0.05f) << "frame " << frame;
    seen.push_back(f);
  }
  EXPECT_EQ(seen.size(), 3u) << "the serve bar never showed three distinct fill amounts";
}

// Where an object is drawn: its world matrix with the clip poses of it and its parents.
glm::mat4 Drawn(const engine::GameObject& go, const app::window::ClipPlayer& clips) {
  glm::mat4 m(1.0f);
  if (const engine::Transform* parent = go.transform().parent()) m = Drawn(parent->gameObject(), clips);
  const engine::Transform& t = go.transform();
  m = m * glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
      glm::scale(glm::mat4(1.0f), t.localScale());
  if (const auto* pose = clips.PoseOf(go)) m = m * pose->local;
  return m;
}

// Each character's shadow shows on the court beside it, wherever it stands: somewhere along the
// shadow of its body the court is seen darker than as far from it on the sunny side (a sun behind
// the camera's line of sight would hide the shadow behind the character).
TEST_F(WindowPixels, EachCharacterThrowsAShadowSeenBesideIt) {
  bot_ = std::make_unique<app::AutoplayBot>(1.0, 3);
  std::map<std::string, int> seen, shadowed;
  for (int frame = 60; frame <= 900; frame += 30) {
    Step(frame == 60 ? 60 : 30);
    const auto* courtRenderer = eng_->scene().Find("Court")->GetComponent<engine::MeshRenderer>();
    const glm::vec3 court(courtRenderer->sharedMaterials()[0]->color);  // the colour scheme of this point
    const glm::vec3 toLight = renderer_->sceneView().toLight();
    // From the feet to where the sun's ray through a point 1 above them meets the ground.
    const glm::vec3 perMetre = -toLight / toLight.y * glm::vec3(1.0f, 0.0f, 1.0f);
    for (const char* name : {"Player", "Opponent"}) {
      const glm::vec3 feet = Drawn(*eng_->scene().Find(name), renderer_->clips()) * glm::vec4(0, 0, 0, 1);
      const glm::vec3 ground(feet.x, 0.01f, feet.z);
      bool compared = false, darker = false;
      for (float height = 0.6f; height <= 1.41f; height += 0.2f) {
        const glm::vec3 shade = Pixel(Project(ground + perMetre * height));
        const glm::vec3 sun = Pixel(Project(ground - perMetre * height));
        if (!SameHue(sun, court, 0.98f)) continue;  // a line or the net on the sunny side
        compared = true;
        // A shadow hidden behind the character itself does not count.
        darker = darker || (SameHue(shade, court, 0.98f) && glm::length(shade) < 0.85f * glm::length(sun));
      }
      if (!compared) continue;
      ++seen[name];
      shadowed[name] += darker ? 1 : 0;
      // The far character's shadow is a few pixels across and the dust of its run may cover it.
      if (std::string(name) == "Player") {
        EXPECT_TRUE(darker) << "the player throws no shadow beside it at frame " << frame;
      }
    }
  }
  for (const char* name : {"Player", "Opponent"}) {
    EXPECT_GE(seen[name], 10) << name;
    EXPECT_GE(shadowed[name] * 10, seen[name] * 8) << name << ": " << shadowed[name] << " of " << seen[name];
  }
}

// The shadow map is looked up only where a shadow may fall (on the screen, and as the sun sees
// casters and receivers); everywhere else must look exactly as if it had been looked up. The 3D
// view of frames through a rally is drawn both ways, from the serve camera and from the low one
// that follows the player, where the figures, the stands and the crowd are seen from nearer.
TEST_F(WindowPixels, ShadowsAreTheSameWhereverTheShadowLookupIsSkipped) {
  bot_ = std::make_unique<app::AutoplayBot>(1.0, 3);
  app::window::SceneView& view = renderer_->sceneView();
  auto draw = [&](bool everywhere, std::vector<uint8_t>& into) {
    view.SetShadowLookupEverywhere(everywhere);
    renderer_->target().BindScene();
    view.Draw(*eng_, renderer_->clips(), renderer_->particles(), kWidth, kHeight);
    view.SetShadowLookupEverywhere(false);
    renderer_->target().ReadPixels(into);
  };
  std::vector<uint8_t> fast, reference;
  int compared = 0;
  for (int frame = 45; frame <= 765; frame += 80) {
    Step(frame == 45 ? 45 : 80);
    // The first half from the high fixed view, the rest from the match's own low follow view.
    Find<game::GameManager>()->cameraMovement->isMove_0 = frame > 445;
    draw(false, fast);
    draw(true, reference);
    ASSERT_EQ(fast.size(), reference.size());
    const ByteDifference diff = CompareBytes(fast, reference);
    EXPECT_EQ(diff.differing, 0) << "frame " << frame << ": worst difference " << diff.worst << " of 255";
    ++compared;
  }
  EXPECT_EQ(compared, 10);
}

// What the stands' roof hides from the camera is left out, and the ground under the court; the
// frame must look exactly as if they had been drawn, from the high fixed view and from the lower
// one that follows the rally.
TEST_F(WindowPixels, WhatIsHiddenIsLeftOutAndTheFrameLooksTheSame) {
  bot_ = std::make_unique<app::AutoplayBot>(1.0, 3);
  app::window::SceneView& view = renderer_->sceneView();
  auto draw = [&](bool culling, std::vector<uint8_t>& into) {
    view.SetOcclusionCulling(culling);
    renderer_->target().BindScene();
    view.Draw(*eng_, renderer_->clips(), renderer_->particles(), kWidth, kHeight);
    view.SetOcclusionCulling(true);
    renderer_->target().ReadPixels(into);
    return view.itemsDrawn();
  };
  std::vector<uint8_t> culled, reference;
  int compared = 0, framesCulled = 0, framesCut = 0;
  std::map<float, int> cameraHeights;  // rounded to a metre: both cameras are seen
  const float sceneFieldOfView = Find<engine::Camera>()->fieldOfView;
  for (int frame = 45; frame <= 1245; frame += 60) {
    Step(frame == 45 ? 45 : 60);
    // The first half from the high fixed view, the second from the camera that follows the
    // player, low behind it (the match's own).
    game::CameraMovement* cm = Find<game::GameManager>()->cameraMovement.get();
    cm->isMove_0 = frame > 645;
    cm->SetEnabled(true);
    // The high view as wide as it was before the match's camera came closer, so that the roof
    // stands across its top and hides the rows behind it.
    Find<engine::Camera>()->fieldOfView = cm->isMove_0 ? sceneFieldOfView : 80.0f;
    const int drawnCulled = draw(true, culled);
    framesCut += view.planesCut() > 0 ? 1 : 0;
    const int drawnAll = draw(false, reference);
    framesCulled += drawnCulled < drawnAll ? 1 : 0;
    ++cameraHeights[std::round(Find<engine::Camera>()->transform().position().y)];
    ASSERT_EQ(culled.size(), reference.size());
    const ByteDifference diff = CompareBytes(culled, reference);
    EXPECT_EQ(diff.differing, 0) << "frame " << frame << ": worst difference " << diff.worst << " of 255";
    ++compared;
  }
  EXPECT_EQ(compared, 21);
  EXPECT_GE(framesCulled, compared / 2) << "the roof hid nothing";
  EXPECT_EQ(framesCut, compared) << "the ground was drawn under the court";
  EXPECT_GE(cameraHeights.size(), 2u) << "the rally camera was never seen";
}

TEST_F(WindowPixels, EachFigureHasItsHeadOverItsShirtAndTheRacketMeetsTheBallInTheHand) {
  bot_ = std::make_unique<app::AutoplayBot>(1.0, 5);
  auto* player = Find<game::Player>();
  ASSERT_TRUE(player && player->anim);
  const auto colourOf = [](const engine::MeshRenderer* r, size_t slot) { return glm::vec3(r->sharedMaterials()[slot]->color); };
  int hits = 0, heads = 0, seenHits = player->anim->TriggerCount("Hit right");
  for (int frame = 0; frame < 2400 && hits < 2; ++frame) {
    Step();
    if (frame < 45) continue;
    const app::window::ClipPlayer& clips = renderer_->clips();
    // Heads and shirts of both characters, where the drawn figure puts them.
    if (frame % 50 == 0) {
      for (const char* name : {"Player", "Opponent"}) {
        engine::GameObject* root = eng_->scene().Find(name);
        ASSERT_NE(root, nullptr);
        const engine::Transform* head = root->transform().Find("Head");
        const auto* body = root->transform().Find("Body")->gameObject().GetComponent<engine::MeshRenderer>();
        // The head in skin, hair or hat; under it the body in shirt or shorts.
        std::vector<glm::vec3> headColours{colourOf(body, 2)};
        for (const engine::Transform* piece : head->children())
          if (piece->gameObject().activeSelf())
            if (const auto* r = piece->gameObject().GetComponent<engine::MeshRenderer>()) headColours.push_back(colourOf(r, 0));
        const glm::vec2 face = Project(Drawn(head->gameObject(), clips) * glm::vec4(0, 0.08f, 0, 1));
        const glm::mat4 at = Drawn(*root, clips);
        if (face.y <= Project(at * glm::vec4(0, 0.8f, 0, 1)).y) continue;  // bent over in a swing: not a standing frame
        // The racket taken back for a coming ball may pass in front of the face.
        const engine::Transform* held = root->transform().Find("Racket");
        if (held && glm::distance(Project(Drawn(held->gameObject(), clips) * glm::vec4(0, 0.12f, 0, 1)), face) < 30.0f)
          continue;
        bool headSeen = false;
        for (const glm::vec3& c : headColours) headSeen = headSeen || SameHue(Pixel(face), c, 0.98f);
        EXPECT_TRUE(headSeen) << name << " head, frame " << frame;
        // Somewhere up the body's axis, under the head, the shirt or the shorts show.
        bool bodySeen = false;
        for (float y = 0.3f; y <= 1.3f && !bodySeen; y += 0.05f) {
          const glm::vec3 px = Pixel(Project(at * glm::vec4(0, y, 0, 1)));
          bodySeen = SameHue(px, colourOf(body, 1), 0.98f) || SameHue(px, colourOf(body, 0), 0.98f);
        }
        EXPECT_TRUE(bodySeen) << name << " body, frame " << frame;
        ++heads;
      }
    }
    // The frame drawn as the player strikes the ball: the racket's head is at the ball and its
    // handle in the hand, in the racket's colour on screen.
    const int count = player->anim->TriggerCount("Hit right");
    if (count == seenHits) continue;
    seenHits = count;
    auto* gm = Find<game::GameManager>();
    engine::GameObject* ball = gm ? gm->newBall() : nullptr;
    const engine::Transform* racket = player->transform().Find("Racket");
    ASSERT_TRUE(ball && racket);
    const engine::GameObject* frameObject = racket->Find("Frame") ? &racket->Find("Frame")->gameObject() : nullptr;
    ASSERT_NE(frameObject, nullptr);
    const glm::mat4 r = Drawn(racket->gameObject(), clips);
    const glm::vec3 strings = r * glm::vec4(0, 0.12f, 0, 1);
    EXPECT_LT(glm::distance(strings, ball->transform().position()), 1.0f) << "hit " << hits;
    const glm::vec3 racketColour(frameObject->GetComponent<engine::MeshRenderer>()->sharedMaterials()[0]->color);
    EXPECT_TRUE(SameHue(Pixel(Project(r * glm::vec4(0.08f, 0.12f, 0, 1))), racketColour, 0.97f) ||
                SameHue(Pixel(Project(r * glm::vec4(-0.08f, 0.12f, 0, 1))), racketColour, 0.97f))
        << "hit " << hits;
    ++hits;
  }
  EXPECT_EQ(hits, 2) << "the player never hit twice";
  EXPECT_GE(heads, 10);
}

// The screen box of the pixels a text adds to the frame: the frame redrawn without the text,
// compared inside the text's layout box. Empty (zero size) when the text is not drawn.
struct Box {
  glm::vec2 min{1e9f}, max{-1e9f};
  bool empty() const { return max.x < min.x; }
  bool Contains(glm::vec2 p, float margin) const {
    return p.x >= min.x - margin && p.x <= max.x + margin && p.y >= min.y - margin && p.y <= max.y + margin;
  }
};

TEST_F(WindowPixels, HintsAndThePowerLabelLieOffEveryCourtLine) {
  auto* player = Find<game::Player>();
  ASSERT_TRUE(player && player->indicator && player->swipeLabel);
  for (int frame = 0; frame < 600 && !player->indicator->GetBool("Active"); ++frame) Step();
  Step(30);  // the serve bar and its label popped in
  player->swipeLabel->SetTrigger("Play");
  Step(12);
  const game::MatchSceneValues v;
  // Points along every court line, on the screen (engine pixels, origin bottom-left).
  std::vector<glm::vec2> lines;
  const float w = v.courtHalfWidth, l = v.courtHalfLength, s = game::Ball::kOutLineZ;
  const glm::vec3 ends[][2] = {{{-w, 0, -l}, {-w, 0, l}}, {{w, 0, -l}, {w, 0, l}},  {{-w, 0, l}, {w, 0, l}},
                               {{-w, 0, -l}, {w, 0, -l}}, {{-w, 0, s}, {w, 0, s}},  {{-w, 0, -s}, {w, 0, -s}},
                               {{0, 0, -s}, {0, 0, s}}};
  for (const auto& e : ends)
    for (int i = 0; i <= 400; ++i) lines.push_back(Project(glm::mix(e[0], e[1], static_cast<float>(i) / 400.0f)));

  const std::vector<uint8_t> with = pixels_;
  for (const char* name : {"Serve hint", "Power bar label", "Hint"}) {
    engine::GameObject* go = eng_->scene().Find(name);
    ASSERT_NE(go, nullptr) << name;
    auto* text = go->GetComponent<engine::Text>();
    const app::window::InterfaceLayout::Element* element = nullptr;
    for (const auto& e : renderer_->layout().elements())
      if (e.text == text) element = &e;
    ASSERT_NE(element, nullptr) << name << " is not on screen";
    const std::string saved = text->text;
    text->text.clear();
    renderer_->Draw(*eng_);
    std::vector<uint8_t> without;
    renderer_->target().ReadPixels(without);
    text->text = saved;
    Box box;
    for (int y = static_cast<int>(element->min.y); y < static_cast<int>(element->min.y + element->size.y); ++y)
      for (int x = static_cast<int>(element->min.x); x < static_cast<int>(element->min.x + element->size.x); ++x) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        int diff = 0;
        for (int c = 0; c < 3; ++c) diff += std::abs(int(with[i + c]) - int(without[i + c]));
        if (diff < 40) continue;
        // Rows of the read-back image run from the top; engine pixels from the bottom.
        const glm::vec2 p(static_cast<float>(x), static_cast<float>(kHeight - 1 - y));
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
      }
    ASSERT_FALSE(box.empty()) << name << " draws nothing";
    int crossings = 0;
    for (const glm::vec2& p : lines) crossings += box.Contains(p, 2.0f) ? 1 : 0;
    EXPECT_EQ(crossings, 0) << name << " lies over a court line";
  }
}

TEST_F(WindowPixels, ResultsTimerAndItsHintSitAboveTheBannerAndAreDrawn) {
  engine::GameObject* holder = eng_->scene().CreateObject("MatchInfo");
  holder->SetSurvivesSceneLoad(true);
  auto* info = holder->AddComponent<game::MatchInfo>();
  info->won = false;
  info->scoreText = "1 - 3";
  ASSERT_TRUE(eng_->LoadSceneNow(game::SceneNames::Dance));
  Step(40);
  const auto& layout = renderer_->layout();
  const float bannerTop = layout.screenSize().y - platform::BannerView::kHeight * layout.uiScale();
  int seen = 0;
  for (const char* name : {"Timer back", "Timer bar", "Tap hint"}) {
    engine::GameObject* go = eng_->scene().Find(name);
    ASSERT_NE(go, nullptr) << name;
    for (const auto& e : layout.elements()) {
      if (!(e.text && &e.text->gameObject() == go) && !(e.image && &e.image->gameObject() == go)) continue;
      EXPECT_LT(e.min.y + e.size.y, bannerTop) << name << " reaches under the banner";
      ++seen;
    }
  }
  EXPECT_EQ(seen, 3);
  // The running timer shows in its own colour.
  engine::Image* bar = eng_->scene().Find("Timer bar")->GetComponent<engine::Image>();
  engine::Vec2 min, extent;
  bar->gameObject().GetComponent<engine::UiRect>()->ScreenRect(kWidth, kHeight, min, extent);
  EXPECT_TRUE(SameHue(Pixel({min.x + 4.0f, min.y + extent.y * 0.5f}), glm::vec3(bar->color), 0.99f));
}

TEST_F(WindowPixels, TheStandsEndUnderARoofBelowTheWindowsTop) {
  Step(45);
  auto* gm = Find<game::GameManager>();
  ASSERT_TRUE(gm && gm->stadium);
  const auto pieces = app::window::StandRoof::Pieces(eng_->scene());
  ASSERT_EQ(pieces.size(), 3u);
  // The roof's edge, across the whole window below its top; above it only the roof, no spectator.
  const glm::vec2 edge = Project(glm::vec3(pieces[1].model[3]));
  ASSERT_LT(edge.y, kHeight - 8.0f);
  for (float x : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
    const glm::vec2 at{x * kWidth, edge.y};
    const glm::vec3 above = Pixel({at.x, 0.5f * (edge.y + kHeight)});
    EXPECT_TRUE(SameHue(above, glm::vec3(gm->stadium->color), 0.98f))
        << "above the edge at x " << at.x << ": " << above.r << " " << above.g << " " << above.b;
    EXPECT_GT(glm::length(Pixel(at)), 1.5f * glm::length(above)) << "no light edge at x " << at.x;
  }
}

TEST_F(WindowPixels, DancersShowThroughTheBracketCard) {
  engine::GameObject* holder = eng_->scene().CreateObject("MatchInfo");
  holder->SetSurvivesSceneLoad(true);
  auto* info = holder->AddComponent<game::MatchInfo>();
  info->won = true;
  info->scoreText = "3 - 1";
  ASSERT_TRUE(eng_->LoadSceneNow(game::SceneNames::Dance));
  Step(330);  // past the results, the bracket shown and faded in
  engine::GameObject* card = eng_->scene().Find("Bracket card");
  ASSERT_TRUE(card && card->activeInHierarchy());
  engine::Vec2 min, extent;
  card->GetComponent<engine::UiRect>()->ScreenRect(kWidth, kHeight, min, extent);
  const std::vector<uint8_t> with = pixels_;
  for (const char* name : {"Player dancer", "Opponent dancer"}) {
    engine::GameObject* dancer = eng_->scene().Find(name);
    ASSERT_NE(dancer, nullptr) << name;
    dancer->SetActive(false);
  }
  Step();
  // Where the card covers them, the dancers still change what is seen.
  int changed = 0, covered = 0;
  for (int y = static_cast<int>(min.y); y < static_cast<int>(min.y + extent.y); y += 2)
    for (int x = static_cast<int>(min.x); x < static_cast<int>(min.x + extent.x); x += 2) {
      const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(with[i + c] - pixels_[i + c]));
      changed += diff > 24 ? 1 : 0;
      ++covered;
    }
  EXPECT_GT(changed, covered / 20) << changed << " of " << covered << " pixels show the dancers";
}

// Reads the width and height from a PNG file's header.
bool PngSize(const std::string& path, int& w, int& h) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[24] = {};
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
  if (b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return false;
  w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
  h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
  return true;
}

TEST(WindowScreenshot, PlayWritesTheLastFrameAsAPngOfTheWindowSize) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display; ctest runs this suite under xvfb-run";
  testsupport::TempDir dir;
  app::window::WindowOptions o;
  o.width = 360;
  o.height = 640;
  o.frames = 20;
  o.autoplay = true;
  o.screenshot = (dir.path() / "shot.png").string();
  ASSERT_EQ(app::window::RunWindow(o), 0);
  int w = 0, h = 0;
  ASSERT_TRUE(PngSize(o.screenshot, w, h));
  EXPECT_EQ(w, 360);
  EXPECT_EQ(h, 640);

  o.scene = "No such scene";
  EXPECT_EQ(app::window::RunWindow(o), 1);
}

}  // namespace
