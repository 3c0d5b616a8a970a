#include "app/autoplay_bot.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/engine.h"
#include "game/actors/player.h"

namespace app {

namespace {
constexpr double kFrame = 1.0 / 60.0;  // the bot counts real frames
}

AutoplayBot::AutoplayBot(double skill, uint64_t seed) : skill_(std::clamp(skill, 0.0, 1.0)), rng_(seed ^ 0x9e3779b97f4a7c15ULL), scenes_(seed) {}

float AutoplayBot::DrawBarTarget() {
  // A good player waits for a nearly full bar; a weak one presses early and unevenly.
  const float best = 0.955f + 0.035f * rng_.Value();
  const float sloppy = 0.35f + 0.6f * rng_.Value();
  return rng_.Value() < static_cast<float>(skill_) ? best : sloppy;
}

void AutoplayBot::Press(engine::Engine& eng, bool sendRight) {
  const auto w = static_cast<float>(eng.screen().width());
  const auto h = static_cast<float>(eng.screen().height());
  // A press right of the centre sends the ball to the half on the right of the screen (world −x).
  const float x = sendRight ? w * (0.62f + 0.3f * rng_.Value()) : w * (0.08f + 0.3f * rng_.Value());
  const float y = h * (0.1f + 0.45f * rng_.Value());
  eng.input().QueuePointerDown({x, y});
  if (recorder_) recorder_->Press(x, y);
  holding_ = true;
  ++presses_;
}

void AutoplayBot::Tick(engine::Engine& eng) {
  if (holding_) {
    eng.input().QueuePointerUp(eng.input().pointerPosition());
    if (recorder_) recorder_->Release(eng.input().pointerPosition().x, eng.input().pointerPosition().y);
    holding_ = false;
  }
  if (scenes_.Tick(eng)) return;
  auto* player = eng.scene().FindObjectOfType<game::Player>();
  if (!player || !player->isActiveAndEnabled()) {
    wasWindowOpen_ = wasBarActive_ = false;
    pressInFrames_ = -1;
    return;
  }
  const bool window = player->windowOpen();
  const bool bar = player->barInUse() && player->indicatorActive();
  if (bar && !wasBarActive_) barTarget_ = DrawBarTarget();
  wasBarActive_ = bar;

  // Where to send it: away from the opponent for a thinking player, anywhere otherwise.
  bool sendRight = rng_.Value() < 0.5f;
  if (player->opponent && rng_.Value() < static_cast<float>(skill_)) {
    // The right of the screen is world −x: send the ball to the side the opponent is not on.
    sendRight = player->opponent->transform().position().x > 0.0f;
  }

  if (!window || !player->shoot()) {
    wasWindowOpen_ = window;
    pressInFrames_ = -1;
    return;
  }
  if (player->showBar) {
    // The serve: no hurry, wait for the bar.
    if (player->indicatorFill && player->indicatorFill->fillAmount() >= barTarget_) Press(eng, sendRight);
    wasWindowOpen_ = window;
    return;
  }
  if (!wasWindowOpen_) {
    // The ball has just come into reach: react like a person, sometimes too late.
    const double reaction = 0.2 + 0.15 * (1.0 - skill_) + 0.1 * rng_.Value();
    const double lateChance = 0.45 * std::pow(1.0 - skill_, 1.5);
    const double delay = rng_.Value() < lateChance ? reaction + 0.6 : reaction;
    // In slow motion the window lasts longer in real time; the delay is real time as well.
    pressInFrames_ = static_cast<int>(std::lround(delay / kFrame));
  }
  wasWindowOpen_ = window;
  if (pressInFrames_ > 0) {
    --pressInFrames_;
    return;
  }
  if (pressInFrames_ == 0) {
    pressInFrames_ = -1;
    Press(eng, sendRight);
  }
}

}  // namespace app
