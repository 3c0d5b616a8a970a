/*
 * Runs the player's character through one frame order: move, advance a raised power bar, update
 * the hitting window, then handle a press. PressStep freezes the ball and records the bar value,
 * and Hit turns that value and the press position into a shot. A plain return launches the ball at
 * once, while a bar shot goes through BarShot, a timed sequence that bends world gravity around
 * the strike. The animator booleans "Show" and "Active" double as state: they tell whether the
 * window is open and whether the bar is already up.
 */
#include "game/actors/player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scene/engine.h"
#include "engine/ui/text.h"
#include "game/actors/camera_movement.h"
#include "game/actors/opponent.h"
#include "game/ambience/encouraging_text.h"
#include "game/ambience/random_pitch.h"
#include "game/match/ball.h"
#include "game/match/game_manager.h"
#include "game/progress/saved_progress.h"
#include "game/shared/prefs_keys.h"
#include "services/localization/language_setting.h"

namespace game {

using engine::Vec3;
using engine::Wait;

void Player::Start() {
  manager = scene().FindObjectOfType<GameManager>();
  if (anim_dance) anim_dance->SetEnabled(false);
  if (gamePanel) gamePanel->SetActive(false);
  if (hitEffect) hitEffect->SetActive(false);
  if (rangeCircle) rangeCircle->SetBool("Show", false);
  if (moveParticles) moveParticles->Stop();
  powerbarSpeed_ = engine().random().Range(powerbarSpeedMin, powerbarSpeedMax);
  if (scoreTexts) scoreTexts->SetActive(false);
  // Every match scene names its tournament, the bonus round (which has no score labels) too.
  if (matchLabel)
    if (auto* t = matchLabel->GetComponent<engine::Text>())
      t->text = services::LanguageSetting::Instance().GetText("Tournament #") +
                std::to_string(SavedProgress::Get(engine().prefs(), PrefsKeys::Tournament) + 1);
  showBar_KillSwitch_ = false;
}

// A kill bar request has no effect in the bonus round; the serve bar works in both.
bool Player::barInUse() const { return showBar || (showBar_Kill && manager && !manager->bonus); }

float Player::fill() const { return indicatorFill ? indicatorFill->fillAmount() : 0.0f; }

void Player::Update() {
  MovementStep();
  if (barInUse())
    BarStep();
  else if (indicator && indicatorActive_.Get(*indicator))
    indicatorActive_.Set(*indicator, false);
  // The serve bar lets a press through before there is a ball, because Hit calls Serve first.
  if (!ball && !showBar) return;
  RangeStep();
  if (windowOpen()) PressStep();
}

void Player::LateUpdate() {
  if (head && lookAt) head->transform().LookAt(lookAt->transform().position(), headLookMemo_);
}

void Player::MovementStep() {
  // The zero vector means no target, so a run to exactly the origin cannot be requested.
  if (target == Vec3(0.0f)) return;
  engine::Transform& t = transform();
  const float dt = engine().time().deltaTime();
  // The open window stops the run, so the character stands still to hit. RangeStep comes later in
  // the frame, so this reads the window state left by the previous one.
  moving = glm::distance(t.position(), target) > 0.1f && !windowOpen();
  if (moving) {
    const Vec3 next = engine::MoveTowards(t.position(), target, dt * speed);
    t.SetPosition(next);
    right = target.x < next.x;
  }
  if (anim) animRight_.Set(*anim, right);
  if (moving) {
    rotation = right ? -90.0f : 91.0f;
    if (moveParticles && !moveParticles->isPlaying()) moveParticles->Play();
  } else {
    rotation = 180.0f;
    if (moveParticles && moveParticles->isPlaying()) moveParticles->Stop();
  }
  if (anim) animMoving_.Set(*anim, moving);
  t.SetRotation(turnMemo_.Turn(t.rotation(), rotation, dt * turnSpeed));
}

void Player::BarStep() {
  if (!indicatorFill || !indicator) return;
  float f = fill();
  // An inactive indicator marks the first frame of a new bar, so fill and direction are reset once
  // here and not on later frames.
  if (!indicatorActive_.Get(*indicator)) {
    indicatorActive_.Set(*indicator, true);
    indicatorFill->SetFillAmount(0.0f);
    f = 0.0f;
    delta = 1.0f;
    // Only the serve bar zooms out to the serving view (its hit zooms back); a kill bar keeps
    // the rally view, since nothing would ever undo its zoom.
    if (showBar && cameraMovement) cameraMovement->height *= cameraMovement->zoomHeightMultiplier;
  }
  // The bar moves in proportion to its own fill. The floor of 0.2 gets it off zero, where the step
  // would otherwise be 0. With fill 0.5, bar speed 2 and a 0.02 s frame, a serve bar rises by 0.02
  // to 0.52.
  fillSpeed = std::max(f, 0.2f);
  fillSpeed_Kill = engine().random().Range(0.1f, 0.9f);
  if (f > 0.95f && delta > 0.0f) fillSpeed /= powerbarMaxSlowdown;
  // The kill bar keeps the random factor drawn each frame and so jitters; the serve bar runs
  // evenly.
  if (showBar) fillSpeed_Kill = 1.0f;
  // MaxFlash raises max before its first wait, so this test starts one flash at a time and not one
  // per frame.
  if (f > 0.8f && !max) StartSequence(MaxFlash());
  indicatorFill->SetFillAmount(f + engine().time().deltaTime() * powerbarSpeed_ * delta * fillSpeed * fillSpeed_Kill);
  f = fill();
  if (delta < 0.0f && f < 0.03f) delta = 1.0f;
  if (delta > 0.0f && f > 0.99f) delta = -1.0f;
}

void Player::RangeStep() {
  const float dz = ball ? std::abs(transform().position().z - ball->transform().position().z) : 0.0f;
  const bool ballLive = ballScript && !ballScript->inactive;
  if (showBar || (dz < ballRange && ballLive)) {
    if (!windowOpen()) OpenWindow();
  } else if (windowOpen()) {
    // An open window implies that rangeCircle is set, so the dereference needs no check of its
    // own.
    rangeShow_.Set(*rangeCircle, false);
  }
}

void Player::OpenWindow() {
  if (!rangeCircle) return;
  rangeShow_.Set(*rangeCircle, true);
  if (!showBar && ballScript && !ballScript->playerHit) {
    engine().time().SetTimeScale(timeScaleTest);
    if (manager) manager->log().ballReached = true;
  }
  // The hint counts openings 0, 1 and 2, so it plays for at most three windows.
  if (engine().prefs().GetInt(PrefsKeys::Match) == 0 && !showBar && swipeLabelCount <= 2) {
    if (swipeLabel) swipeLabel->SetTrigger("Play");
    ++swipeLabelCount;
  }
}

void Player::Release(engine::RigidBody* rb) {
  if (rb) rb->SetKinematic(false);
}

void Player::PressStep() {
  auto& input = engine().input();
  if (!isClickShoot || !input.pointerDown() || !shoot_) return;
  // The value is taken now because Hit clears the bar flags. A value of -1 marks a plain return,
  // which Hit and the undo below test as negative.
  lastFillAmount = barInUse() ? fill() : -1.0f;
  engine::RigidBody* rb = ballScript ? ballScript->rb.get() : nullptr;
  if (ball && rb) {
    // Saved before the ball is frozen, so that a rejected press can give the flight back.
    startVelocity = rb->velocity();
    rb->SetKinematic(true);
  }
  const engine::Vec2 p = input.pointerPosition();
  const int w = engine().screen().width();
  const int h = engine().screen().height();
  // On a 1920 pixel high screen the limit is 2 * 1920 / 3 = 1280, edges included.
  const bool accepted = p.x >= 0.0f && p.x <= static_cast<float>(w) && p.y >= 0.0f && p.y <= static_cast<float>((2 * h) / 3);
  if (accepted) {
    Hit(p.x, p.y);
    return;
  }
  // Undo: a plain return flies on as it was; a bar shot keeps the ball held until a press lower down.
  if (lastFillAmount < 0.0f && rb) {
    Release(rb);
    rb->SetVelocity(startVelocity);
  }
}

void Player::Hit(float px, float /*py*/) {
  const bool plain = lastFillAmount < 0.0f;
  if (plain) {
    if (anim) anim->SetTrigger("Hit right");
    if (randomPitch) randomPitch->Set();
    if (hitAudio) hitAudio->Play();
  } else {
    if (showBar) {
      // Serve sets ball and ballScript, so it has to run before the effect, the aim and the launch
      // below use them.
      if (manager) manager->Serve();
      if (cameraMovement) cameraMovement->height *= 1.0f / cameraMovement->zoomHeightMultiplier;
      showBar = false;
    }
    if (showBar_Kill) {
      showBar_Kill = false;
      showBar_KillSwitch_ = true;
    }
  }
  if (hitEffect && ball) {
    hitEffect->transform().SetPosition(ball->transform().position());
    hitEffect->SetActive(true);
  }
  if (engine().time().timeScale() != GameManager::kTimeScale) engine().time().SetTimeScale(GameManager::kTimeScale);
  if (cameraMovement) cameraMovement->isMove = false;
  // With a stored BonusMax of 5, the racket breaks from 7 diamonds on.
  if (manager && manager->bonus && racket &&
      manager->bonusDiamonds >= SavedProgress::Get(engine().prefs(), PrefsKeys::BonusMax) + 2) {
    racket->SetActive(false);
    if (brokenRacket)
      scene().Instantiate(*brokenRacket, racket->transform().position(), racket->transform().rotation());
  }
  // The disabled camera movement serves as the sign that no hit has been made yet; enabling it
  // keeps this switch of panels from repeating on later hits.
  if (cameraMovement && !cameraMovement->enabled()) {
    cameraMovement->SetEnabled(true);
    if (startPanel) startPanel->SetTrigger("Hide");
    if (gamePanel) gamePanel->SetActive(true);
    if (scoreTexts) {
      scoreTexts->SetActive(true);
      if (matchLabel) matchLabel->SetActive(false);
    }
  }
  const float x = Aim(px);
  const Vec3 aimPoint(x, 0.0f, opponent ? opponent->transform().position().z : 0.0f);
  if (ballScript) ballScript->playerHit = true;
  // The aim point lies at height 0, so the direction also tilts down by the character's own
  // height; upForce is added separately.
  const Vec3 d = glm::normalize(aimPoint - transform().position());
  if (opponent)
    if (auto* o = opponent->GetComponent<Opponent>()) o->SetTarget(aimPoint, false);
  if (manager) {
    manager->log().Hit();
    ++manager->log().playerShots;
  }
  // Fetched again here, since Serve may have just supplied the ball. The reference is handed to
  // BarShot, which tests it again after its wind-up.
  engine::Ref<engine::RigidBody> rb = ballScript ? ballScript->rb : engine::Ref<engine::RigidBody>();
  if (plain) {
    if (rb) {
      rb->SetVelocity(d * force + engine::kUp * upForce);
      Release(rb.get());
    }
  } else {
    StartSequence(BarShot(rb, d, lastFillAmount > 0.8f));
  }
  StartSequence(ShootingLock());
}

// A press right of the middle gives a negative x, one to the left a positive x, and the exact
// middle gives 0. Three draws in ten land in the outer half of the range: with moveRange 3.2, a
// right press gives -3.2 to -1.6 for k of 0 to 2, otherwise -1.6 to 0.
float Player::Aim(float px) {
  const int w = engine().screen().width();
  const float s = swipeSensitivity * (px - static_cast<float>(w / 2));
  auto& rnd = engine().random();
  if (s > 0.0f) {
    const int k = rnd.Range(0, 10);
    return k <= 2 ? rnd.Range(-moveRange, -moveRange / 2.0f) : rnd.Range(-moveRange / 2.0f, 0.0f);
  }
  if (s < 0.0f) {
    const int k = rnd.Range(0, 10);
    return k <= 2 ? rnd.Range(moveRange / 2.0f, moveRange) : rnd.Range(0.0f, moveRange / 2.0f);
  }
  return 0.0f;
}

void Player::ComboDone(Ball* ballToLight, bool isPowerUp) {
  if (!ballToLight) return;
  ballToLight->Flames(isPowerUp);
  if (fireBallAudio) fireBallAudio->Play();
  if (manager) ++(isPowerUp ? manager->log().fireBalls : manager->log().killBalls);
}

void Player::SetGravityY(float y) {
  auto& physics = engine().physics();
  const Vec3 g = physics.gravity();
  physics.SetGravity({g.x, y, g.z});
}

engine::Sequence Player::MaxFlash() {
  max = true;
  if (indicator) indicator->SetTrigger("Max");
  co_await Wait(0.3);
  max = false;
}

// Blocks presses for 0.7 s, longer than the 0.28 + 0.3 s of a BarShot started in the same Hit.
// Shortening it could let a second press overwrite lastFillAmount or overlap the changed gravity.
engine::Sequence Player::ShootingLock() {
  shoot_ = false;
  co_await Wait(0.7);
  shoot_ = true;
}

engine::Sequence Player::BarShot(engine::Ref<engine::RigidBody> rb, Vec3 d, bool power) {
  if (anim) anim->SetTrigger(power ? "Power serve" : "Serve");
  co_await Wait(0.28);

  const float F = lastFillAmount;
  // A kill shot gains less from the bar than a serve. At full fill and force 16, a serve flies at
  // 16 * 2 = 32 under gravity -25 * 1.8 = -45; a kill shot at 16 * 1.6 = 25.6 under -25 * 1.4 =
  // -35.
  const float killXiShu = showBar_KillSwitch_ ? 0.6f : 1.0f;
  Gravity_Y = kGravity;
  const float barForce = force * (F * killXiShu + 1.0f);
  Gravity_Y = kGravity * (F * killXiShu + 0.8f);
  SetGravityY(Gravity_Y);
  // The ball may have been removed during the wind-up; the strike then only restores gravity.
  if (rb) rb->SetVelocity(d * barForce + engine::kUp * upForce);
  if (encouragingTexts) encouragingTexts->ShowText(F);
  const bool inBonus = manager && manager->bonus;
  if (F > barShotMinFill && !inBonus) {
    if (diamondEffect) diamondEffect->SetTrigger("Play");
    auto& prefs = engine().prefs();
    prefs.SetInt(PrefsKeys::Diamonds, SavedProgress::Get(prefs, PrefsKeys::Diamonds) + barShotDiamonds);
  }
  if (randomPitch) randomPitch->Set();
  if (hitAudio) hitAudio->Play();
  if (rb) Release(rb.get());
  if (showBar_KillSwitch_ && F > 0.5f && !inBonus) ComboDone(ballScript.get(), false);
  // Cleared only after its last use above; left set, it would weaken the next serve as well.
  showBar_KillSwitch_ = false;
  co_await Wait(0.3);

  // Gravity is shared by the whole physics world, so the stronger pull is limited to these 0.3 s
  // after the strike.
  Gravity_Y = kGravity;
  SetGravityY(Gravity_Y);
}

}  // namespace game
