#include "app/window/sound_cues.h"

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "game/ambience/visitor_spawner.h"
#include "game/match/ball.h"
#include "game/progress/dance_scene.h"

namespace app::window {

namespace {
// Where the crowd sits: behind the far end, across the court.
constexpr glm::vec3 kStands{0.0f, 2.5f, -17.0f};
constexpr float kNetHeight = 0.9f;
}  // namespace

void SoundCues::Update(engine::Engine& eng, std::vector<engine::SoundEvent>& events) {
  const float volume = eng.audio().volume();
  engine::Scene& scene = eng.scene();
  auto cue = [&](const char* clip, float gain, glm::vec3 at, bool placed) {
    if (volume > 0.0f) events.push_back({clip, 1.0f, gain * volume, at, placed});
  };

  // The ball: a bounce where its fall turns to a rise near the ground, the net where its run
  // toward one end turns back over the net's line.
  if (const game::Ball* ball = scene.FindObjectOfType<game::Ball>(); ball && eng.time().deltaTime() > 0.0f) {
    const glm::vec3 at = ball->transform().position();
    const glm::vec3 step = at - ball_;
    if (ballSeen_ && glm::length(step) < 1.5f) {
      if (ballStep_.y < 0.0f && step.y > 0.0f && at.y < 0.45f)
        cue("bounce", std::min(1.0f, 0.35f + 4.0f * -ballStep_.y), at, true);
      if (ballStep_.z * step.z < 0.0f && std::abs(at.z) < 0.6f && at.y < kNetHeight + 0.25f) cue("net", 0.8f, at, true);
      ballStep_ = step;
    } else {
      ballStep_ = glm::vec3(0.0f);
    }
    ball_ = at;
    ballSeen_ = true;
  } else if (!ball) {
    ballSeen_ = false;
  }

  // The crowd reacts as one: a new cheer or a new sigh of any spectator is the crowd's.
  int cheers = 0, groans = 0;
  for (const engine::Animator* a : scene.FindObjectsOfType<engine::Animator>()) {
    if (a->clipSet != "crowd") continue;
    cheers = std::max(cheers, a->TriggerCount("Cheer"));
    groans = std::max(groans, a->TriggerCount("Sad"));
  }
  if (cheers > cheers_) cue("applause", 0.9f, kStands, false);
  if (groans > groans_) cue("groan", 0.8f, kStands, false);
  cheers_ = cheers;
  groans_ = groans;

  // The stands talk quietly through a match, as long as it is not paused.
  const double now = eng.time().realTime();
  if (scene.FindObjectOfType<game::VisitorSpawner>() && eng.time().timeScale() > 0.0f &&
      now - murmurAt_ >= kMurmurEvery) {
    murmurAt_ = now;
    cue("murmur", kMurmurVolume, kStands, false);
  }

  const game::DanceScene* dance = scene.FindObjectOfType<game::DanceScene>();
  const bool cup = dance && dance->wonTournament() && dance->bonusButton && dance->bonusButton->activeInHierarchy();
  if (cup && !cupHeard_) cue("tournament jingle", 0.9f, glm::vec3(0.0f), false);
  cupHeard_ = cup;
}

}  // namespace app::window
