/*
 * Moves the character toward target_ frame by frame and turns trigger contacts into returns.
 * SetTarget stores a point and picks the ReactionTime that Update counts down before running
 * there. A contact within reach goes through HitBall, which relaunches the ball, clears its
 * playerHit flag and may redirect target_ to the start position at a reduced runSpeed_. That flag
 * later tells Update when to run at full speed again.
 */
#include "game/actors/opponent.h"

#include <cmath>

#include "engine/physics/collider.h"
#include "engine/scene/engine.h"
#include "game/actors/player.h"
#include "game/ambience/random_pitch.h"
#include "game/match/ball.h"
#include "game/match/game_manager.h"
#include "game/match/target.h"

namespace game {

using engine::Vec3;

void Opponent::Start() {
  manager = scene().FindObjectOfType<GameManager>();
  if (moveParticles) moveParticles->Stop();
  if (servePoint) serveStart = servePoint->transform().position();
  if (anim_dance) anim_dance->SetEnabled(false);
  ReactionTime = engine().random().Range(0.0f, rules.startReactionMax);
  bornPos_ = transform().position();
  // Targeting its own position keeps the character standing until SetTarget or a return gives it
  // somewhere to go.
  target_ = bornPos_;
  runSpeed_ = speed;
}

bool Opponent::BallLastHitByPlayer() const { return ballScript && ballScript->playerHit; }

void Opponent::Update() {
  // An all-zero target_ means none is set, and skips animation and turning as well as movement.
  if (target_ == Vec3(0.0f)) return;
  engine::Transform& t = transform();
  const float dt = engine().time().deltaTime();
  moving = glm::distance(t.position(), target_) > 0.1f;
  if (moving && followBall && ball) {
    const Vec3 pos = t.position();
    // Only x follows the ball. After the opponent's own hit the goal is the current position, so
    // it waits there; this mode uses neither ReactionTime nor runSpeed_.
    const Vec3 goal = BallLastHitByPlayer() ? Vec3(ball->transform().position().x, pos.y, pos.z) : pos;
    t.SetPosition(engine::MoveTowards(pos, goal, dt * speed));
  } else if (moving) {
    if (ReactionTime <= 0.0f) {
      // Ends a slow walk back: with the defaults, 1.5 units/s becomes 6 again once the player has
      // struck the ball.
      if (BallLastHitByPlayer()) runSpeed_ = speed;
      t.SetPosition(engine::MoveTowards(t.position(), target_, dt * runSpeed_));
    }
    ReactionTime -= dt;
  }
  if (moving) right = target_.x > t.position().x;
  if (anim) animRight_.Set(*anim, right);
  if (moving) {
    rotation = right ? 91.0f : -90.0f;
    if (moveParticles && !moveParticles->isPlaying()) moveParticles->Play();
  } else {
    rotation = 0.0f;
    if (moveParticles && moveParticles->isPlaying()) moveParticles->Stop();
  }
  if (anim) animMoving_.Set(*anim, moving);
  if (!notRotating) {
    t.SetRotation(turnMemo_.Turn(t.rotation(), rotation, dt * turnSpeed));
  }
}

void Opponent::LateUpdate() {
  if (head && lookAt) head->transform().LookAt(lookAt->transform().position(), headLookMemo_);
  // Runs after Update has moved the character, so returns leave from its current x, at the height
  // and depth recorded in Start.
  if (servePoint) servePoint->transform().SetPosition({transform().position().x, serveStart.y, serveStart.z});
}

void Opponent::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& go = other.gameObject();
  if (!go.CompareTag("Ball")) return;
  auto* b = go.GetComponent<Ball>();
  if (!b || b->inactive || justHit_) return;
  // Only the sideways gap counts; depth and height are left to the trigger volume.
  const float dx = std::abs(transform().position().x - go.transform().position().x);
  if (dx <= rules.reach) {
    StartSequence(JustHit());
    if (anim) anim->SetTrigger("Hit right");
    HitBall(false, nullptr);
    // The bonus round's target counts every ball reached, even one that is not returned.
    if (auto* t = gameObject().GetComponentInChildren<Target>()) {
      t->Hit();
      if (manager) manager->AddBonus();
    }
  } else if (engine().random().Range(0, rules.missSwingChance) == 0) {
    if (anim) anim->SetTrigger("Hit right");  // a swing at the air
  }
}

void Opponent::SetTarget(const Vec3& pos, bool isOver) {
  const Vec3 here = transform().position();
  // Measured to the old target_, which must stay in place until the comparisons below are done.
  const float d = glm::distance(here, target_);
  if (isOver) {
    ReactionTime = 0.0f;
  } else if (d <= 0.1f) {
    ReactionTime = engine().random().Range(rules.standReactionMin, rules.standReactionMax);
  } else {
    // Still running: carrying on in the same direction needs no new reaction.
    const bool decreasing = target_.x < here.x;
    // Running from x 0 to 2, a new point at 3 needs no delay, while one at 1 draws a fresh delay
    // although it lies the same way.
    const bool further = decreasing ? pos.x <= target_.x : pos.x > target_.x;
    ReactionTime = further ? 0.0f : engine().random().Range(rules.turnReactionMin, rules.turnReactionMax);
  }
  target_ = pos;
}

void Opponent::HitBall(bool noFlame, engine::GameObject* spawnPosition) {
  if (randomPitch) randomPitch->Set();
  if (hitAudio) hitAudio->Play();
  const float x = engine().random().Range(-moveRange, moveRange);
  const Vec3 aimPoint(x, 0.0f, player ? player->transform().position().z : 0.0f);
  if (!ballScript || !ball) return;
  // The hit sound has already played by now, but the ball, playerHit and the log stay untouched. A
  // serve passes noFlame to get past this check.
  if ((ballScript->onFire() || ballScript->hasKillEffect) && !noFlame) return;
  ballScript->playerHit = false;
  if (manager) {
    manager->UpdatePlayerKillBar();
    manager->log().Hit();
    ++manager->log().opponentReturns;
    manager->log().ballReached = false;
  }
  // Draws 0 to 9, so the default 7 means seven returns in ten; otherwise the current target_
  // stands.
  if (engine().random().Range(0, 10) < rules.walkBackTenths) {
    target_ = bornPos_;
    runSpeed_ = speed * rules.walkBackSpeed;
  }
  const Vec3 d = glm::normalize(aimPoint - transform().position());
  if (player)
    if (auto* p = player->GetComponent<Player>()) p->target = aimPoint;
  const Vec3 from = spawnPosition ? spawnPosition->transform().position()
                                  : (servePoint ? servePoint->transform().position() : transform().position());
  ball->transform().SetPosition(from);
  if (auto* rb = ballScript->rb.get()) {
    rb->SetVelocity(d * force + engine::kUp * upForce);
    // A ball fresh from its template is held until it is first struck.
    rb->SetKinematic(false);
  }
}

engine::Sequence Opponent::JustHit() {
  justHit_ = true;
  co_await engine::Wait(1.0);
  justHit_ = false;
}

void Opponent::TriggerArrow() {
  if (arrow) arrow->SetTrigger("Play");
}

}  // namespace game
