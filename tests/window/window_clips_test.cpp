/*
 * Checks what ClipPlayer and ParticleField derive from a scene's components as frames go by. The
 * tests build a few objects, set animator parameters or start a particle system, run frames of
 * 1/60 s with Advance, and read the result: hidden and alpha for interface elements, poses for
 * characters, the particle list for effects. Both observers are updated in the draw hook, so a
 * change to the scene needs at least one frame before it can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "app/window/clip_player.h"
#include "app/window/particle_field.h"
#include "engine/anim/particle_system.h"
#include "engine/render/material.h"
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
  // An element for which the player has no state counts as visible.
  bool Hidden(engine::GameObject* go) const {
    const ClipPlayer::UiState* s = clips.UiOf(*go);
    return s && s->hidden;
  }
  ClipPlayer clips;
  ParticleField particles{3};
};

// One row of the table below: the action is applied once, and visibility is sampled before it and
// at two times after it. A "flash", for example, is hidden at first, visible at 0.1 s and hidden
// again at 3.5 s, while a "popup" stays visible because its bool stays true.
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
    // Added to the 0.1 s already run, this reaches the 3.5 s of hiddenLongAfter.
    Advance(3.4);
    EXPECT_EQ(Hidden(go), c.hiddenLongAfter);
    // The element goes before the next row starts, and one more frame lets the observers see the
    // scene without it.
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
  // With the time scale at 0, a clip on the scaled clock would stay at alpha 1 and the panel would
  // never hide.
  a->SetBool("Show", false);
  Advance(0.5);
  EXPECT_TRUE(Hidden(go));
}

TEST_F(WindowClips, SceneCoverClearsAtStartAndCoversAfterTransition) {
  engine::GameObject* go = Element("Transition", {0.5f, 0.5f}, {1080, 1920});
  engine::Animator* a = Clip(go, "fade");
  // No trigger has been set yet: the cover must be nearly opaque on the very first frame and clear
  // by itself within the next second.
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
  // The trigger's whole clip would be over by now. If it were kept until the parent is active
  // again, the banner would be visible on the first frame after that.
  Advance(3.0);
  parent->SetActive(true);
  Advance(1.0 / 60.0);
  EXPECT_TRUE(Hidden(go));
}

TEST_F(WindowClips, CharacterHoldsItsRacketSwingsItAndRunsUprightOnlyWhileItsAnimatorIsEnabled) {
  engine::GameObject* player = Object("Player");
  engine::GameObject* body = Object("Body", player);
  body->transform().SetLocalPosition({0.0f, 0.95f, 0.0f});
  auto* r = body->AddComponent<engine::MeshRenderer>(engine::PrimitiveShape::Capsule, engine::MakeMaterial("a", {1, 1, 1, 1}),
                                                     glm::vec3(0.56f, 1.9f, 0.4f));
  r->SetSharedMaterials({engine::MakeMaterial("p", {1, 1, 1, 1}), engine::MakeMaterial("s", {1, 0, 0, 1}),
                         engine::MakeMaterial("k", {1, 0.8f, 0.6f, 1}), engine::MakeMaterial("f", {0, 0, 0, 1})});
  engine::GameObject* racket = Object("Racket", player);
  racket->transform().SetLocalPosition({0.42f, 1.0f, 0.25f});
  engine::Animator* a = Clip(player, "character");
  // Where the racket's strings are drawn, in the character's frame.
  auto strings = [&] {
    const ClipPlayer::Pose* pose = clips.PoseOf(*racket);
    EXPECT_NE(pose, nullptr) << "the racket is always held";
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), racket->transform().localPosition());
    // The pose is applied in the racket's own space, before its local position. With an identity
    // pose the point (0, 0.12, 0) lands at (0.42, 1.12, 0.25).
    return glm::vec3(local * (pose ? pose->local : glm::mat4(1.0f)) * glm::vec4(0, 0.12f, 0, 1));
  };
  Advance(1.0 / 60.0);
  const glm::vec3 rest = strings();
  EXPECT_GT(rest.x, 0.1f) << "held on the right";

  a->SetTrigger("Hit right");
  // The swing must have carried the strings away from rest after 0.2 s and brought them back 1 s
  // later, without a second trigger.
  Advance(0.2);
  EXPECT_GT(glm::distance(strings(), rest), 0.3f);
  Advance(1.0);
  EXPECT_LT(glm::distance(strings(), rest), 0.1f);

  a->SetBool("Moving", true);
  // Thirty frames, half a second of running, are sampled for their extremes, so the checks do not
  // depend on where in the stride a given frame falls.
  float lowest = 1.0f, highest = -1.0f, back = 0.0f, front = 0.0f;
  for (int i = 0; i < 30; ++i) {
    Advance(1.0 / 60.0);
    const glm::mat4& m = clips.PoseOf(*player)->local;
    // glm matrices are indexed by column first, so m[3][1] is the vertical shift of the pose.
    lowest = std::min(lowest, m[3][1]);
    highest = std::max(highest, m[3][1]);
    // For a pure rotation this element is the cosine of the tilt, so the tolerance allows a lean
    // of about 0.8 degrees.
    EXPECT_NEAR(m[1][1], 1.0f, 1e-4f) << "the body as a whole never tilts";
    const float swing = clips.FigureOf(*player)->legs[0].swing;
    back = std::min(back, swing);
    front = std::max(front, swing);
  }
  EXPECT_GT(highest - lowest, 0.05f);
  EXPECT_GT(front - back, 40.0f) << "the legs stride";

  a->SetEnabled(false);
  Advance(1.0 / 60.0);
  // Disabling the animator drops the character's own pose, but the racket must keep one, or it
  // would no longer be drawn in the hand.
  EXPECT_EQ(clips.PoseOf(*player), nullptr);
  EXPECT_LT(glm::distance(strings(), rest), 0.1f) << "still in the hand at rest";
}

TEST_F(WindowClips, DanceOnAnEmptyChildMovesTheDancer) {
  engine::GameObject* body = Object("Opponent");
  body->AddComponent<engine::MeshRenderer>();
  // The animator sits on a child without a renderer, yet the pose is expected on the parent, which
  // has the mesh.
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
  // Adding the component must emit nothing; the burst may start only with Play.
  EXPECT_TRUE(particles.particles().empty());
  ps->Play();
  Advance(0.1);
  EXPECT_GT(particles.particles().size(), 50u);
  go->SetActive(false);
  Advance(1.0 / 60.0);
  // Particles in flight must vanish within one frame of the object being switched off, not live
  // out their time.
  EXPECT_TRUE(particles.particles().empty());
}

TEST_F(WindowClips, DrawingLeavesTheGamesGeneratorAlone) {
  // The game is deterministic for a seed: particles must not draw from its shared generator.
  engine::GameObject* go = Object("Dust");
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  ps->Play();
  Advance(0.5);
  engine::Engine fresh;
  // Both engines use the default seed settings, so their next numbers agree only if the particle
  // frames took none from the shared generator; a single extra draw would shift the sequence.
  EXPECT_EQ(eng->random().Range(0, 1000000), fresh.random().Range(0, 1000000));
}

}  // namespace
