#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/window/clip_player.h"
#include "app/window/particle_field.h"
#include "engine/anim/particle_system.h"
#include "engine/render/mesh_renderer.h"
#include "scene_fixture.h"

namespace {

using app::window::ClipPlayer;
using app::window::ParticleField;

class WindowClips : public ::testing::Test, public windowtest::SceneFixture {
 protected:
  void SetUp() override {
    // The window observes the animators once a frame, in the drawing step.
    eng->SetDrawHook([this] {
      clips.Update(*eng);
      particles.Update(*eng);
    });
  }
  bool Hidden(engine::GameObject* go) const {
    const ClipPlayer::UiState* s = clips.UiOf(*go);
    return s && s->hidden;
  }
  ClipPlayer clips;
  ParticleField particles{3};
};

struct UiCase {
  const char* clipSet;
  std::function<void(engine::Animator&)> act;  // done after a first frame
  bool hiddenBefore;
  bool hiddenSoonAfter;   // 0.1 s after
  bool hiddenLongAfter;   // 3.5 s after
};

TEST_F(WindowClips, InterfaceClipsShowAndHideElements) {
  const UiCase cases[] = {
      {"popup", [](engine::Animator& a) { a.SetBool("Show", true); }, true, false, false},
      {"bar", [](engine::Animator& a) { a.SetBool("Active", true); }, true, false, false},
      {"flash", [](engine::Animator& a) { a.SetTrigger("Show"); }, true, false, true},
      {"flash", [](engine::Animator& a) { a.SetTrigger("Countdown"); }, true, false, true},
      {"hide", [](engine::Animator& a) { a.SetTrigger("Hide"); }, false, false, true},
      {"fadeout", [](engine::Animator& a) { a.SetTrigger("Fade"); }, false, false, true},
      {"pulse", [](engine::Animator& a) { a.SetTrigger("Effect"); }, false, false, false},
  };
  for (const UiCase& c : cases) {
    SCOPED_TRACE(c.clipSet);
    engine::GameObject* go = Element(c.clipSet, {0.5f, 0.5f}, {200, 100});
    engine::Animator* a = Clip(go, c.clipSet);
    Advance(1.0 / 60.0);
    EXPECT_EQ(Hidden(go), c.hiddenBefore);
    c.act(*a);
    Advance(0.1);
    EXPECT_EQ(Hidden(go), c.hiddenSoonAfter);
    Advance(3.4);
    EXPECT_EQ(Hidden(go), c.hiddenLongAfter);
    eng->scene().Destroy(go);
    Advance(1.0 / 60.0);
  }
}

TEST_F(WindowClips, PopupFadesOutAfterShowGoesFalseAndPauseDoesNotFreezeIt) {
  engine::GameObject* go = Element("Pause panel", {0.5f, 0.5f}, {400, 400});
  engine::Animator* a = Clip(go, "popup");
  a->SetBool("Show", true);
  Advance(0.5);
  ASSERT_FALSE(Hidden(go));
  EXPECT_FLOAT_EQ(clips.UiOf(*go)->alpha, 1.0f);
  // Interface clips run on the unscaled clock: they finish even with the game stopped.
  eng->time().SetTimeScale(0.0f);
  a->SetBool("Show", false);
  Advance(0.5);
  EXPECT_TRUE(Hidden(go));
}

TEST_F(WindowClips, SceneCoverClearsAtStartAndCoversAfterTransition) {
  engine::GameObject* go = Element("Transition", {0.5f, 0.5f}, {1080, 1920});
  engine::Animator* a = Clip(go, "fade");
  Advance(1.0 / 60.0);
  ASSERT_FALSE(Hidden(go));
  EXPECT_GT(clips.UiOf(*go)->alpha, 0.9f);
  Advance(1.0);
  EXPECT_TRUE(Hidden(go));
  a->SetTrigger("transition");
  Advance(0.5);
  ASSERT_FALSE(Hidden(go));
  EXPECT_FLOAT_EQ(clips.UiOf(*go)->alpha, 1.0f);
}

TEST_F(WindowClips, TriggerFiredWhileHiddenDoesNotFlashWhenShownLater) {
  engine::GameObject* parent = Element("Panel", {0.5f, 0.5f}, {1080, 1920});
  engine::GameObject* go = Element("Banner", {0.5f, 0.5f}, {400, 100}, 0, parent);
  engine::Animator* a = Clip(go, "flash");
  parent->SetActive(false);
  Advance(1.0 / 60.0);
  a->SetTrigger("Show");
  Advance(3.0);
  parent->SetActive(true);
  Advance(1.0 / 60.0);
  EXPECT_TRUE(Hidden(go));
}

TEST_F(WindowClips, CharacterSwingsItsRacketAndRunsOnlyWhileItsAnimatorIsEnabled) {
  engine::GameObject* body = Object("Player");
  engine::GameObject* racket = Object("Racket", body);
  racket->transform().SetLocalPosition({0.42f, 1.0f, 0.25f});
  engine::Animator* a = Clip(body, "character");
  Advance(1.0 / 60.0);
  EXPECT_EQ(clips.PoseOf(*racket), nullptr);

  a->SetTrigger("Hit right");
  Advance(0.2);
  ASSERT_NE(clips.PoseOf(*racket), nullptr);
  const glm::vec3 swung = clips.PoseOf(*racket)->local * glm::vec4(0, 0.3f, 0, 1);
  EXPECT_GT(glm::distance(swung, glm::vec3(0, 0.3f, 0)), 0.1f);
  Advance(1.0);
  EXPECT_EQ(clips.PoseOf(*racket), nullptr);

  a->SetBool("Moving", true);
  float lowest = 1.0f, highest = -1.0f;
  for (int i = 0; i < 30; ++i) {
    Advance(1.0 / 60.0);
    const float y = clips.PoseOf(*body)->local[3][1];
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
  }
  EXPECT_GT(highest - lowest, 0.05f);

  a->SetEnabled(false);
  Advance(1.0 / 60.0);
  EXPECT_EQ(clips.PoseOf(*body), nullptr);
}

TEST_F(WindowClips, DanceOnAnEmptyChildMovesTheDancer) {
  engine::GameObject* body = Object("Opponent");
  body->AddComponent<engine::MeshRenderer>();
  engine::Animator* dance = Clip(Object("Dance", body), "dance");
  dance->SetInteger("Type", 1);
  Advance(0.3);
  ASSERT_NE(clips.PoseOf(*body), nullptr);
  EXPECT_GT(clips.PoseOf(*body)->local[3][1], 0.05f);
}

TEST_F(WindowClips, ConfettiBurstsOnPlayAndGoesWithItsObject) {
  engine::GameObject* go = Object("Confetti");
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  ps->kind = "confetti";
  Advance(0.1);
  EXPECT_TRUE(particles.particles().empty());
  ps->Play();
  Advance(0.1);
  EXPECT_GT(particles.particles().size(), 50u);
  go->SetActive(false);
  Advance(1.0 / 60.0);
  EXPECT_TRUE(particles.particles().empty());
}

TEST_F(WindowClips, DrawingLeavesTheGamesGeneratorAlone) {
  // The game is deterministic for a seed: particles must not draw from its shared generator.
  engine::GameObject* go = Object("Dust");
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  ps->Play();
  Advance(0.5);
  engine::Engine fresh;
  EXPECT_EQ(eng->random().Range(0, 1000000), fresh.random().Range(0, 1000000));
}

}  // namespace
