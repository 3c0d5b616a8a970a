/*
 * Keeps the ball's looks in step with its state and reports its ground landings to GameManager.
 * Flames sets the fire or kill state, OnCollisionEnter reads it on the next touch of the ground,
 * and Init clears it again before a reused ball is served. The manager is looked up at each
 * report, so a scene without one still shows the effects.
 */
#include "game/match/ball.h"

#include "engine/physics/collision.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "game/match/game_manager.h"

namespace game {

void Ball::Init() {
  if (flames) flames->SetActive(false);
  inactive = false;
  hasKillEffect = false;
  if (killEffectGo) killEffectGo->SetActive(false);
}

void Ball::Update() {
  if (!circle || !rb) return;
  const bool held = rb->isKinematic();
  // Written only on a change, so a ball that stays held or free does not set the animator every
  // frame.
  if (circlePaused_.Get(*circle) != held) circlePaused_.Set(*circle, held);
}

void Ball::Flames(bool isPowerUp) {
  if (isPowerUp) {
    if (!flames || flames->activeSelf()) return;
    flames->SetActive(true);
    if (auto* r = gameObject().GetComponent<engine::MeshRenderer>(); r && flameMat) r->SetSharedMaterial(flameMat);
    if (circle) circle->gameObject().SetActive(false);
    if (anim) anim->SetTrigger("Grow");
    return;
  }
  // Init clears this flag but keeps killEffectGo, so a later kill ball shows the same effect again
  // instead of making another.
  if (hasKillEffect) return;
  if (!killEffectGo) {
    if (KillEffect) {
      engine::GameObject* fx = scene().Instantiate(*KillEffect, transform().position(), transform().rotation());
      fx->transform().SetParent(&transform());
      fx->transform().SetLocalPosition(engine::Vec3(0.0f));
      killEffectGo = fx;
    }
  } else {
    killEffectGo->SetActive(true);
  }
  hasKillEffect = true;
}

engine::Vec3 Ball::GroundPoint(float depth) const { return transform().position() - engine::Vec3(0.0f, depth, 0.0f); }

void Ball::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Ground")) return;
  // Fire and kill balls win the point when they land, even after the point was decided.
  if (onFire()) {
    // With the default offset of 0.12 this lies 0.48 below the ball's centre, deeper than the
    // bounce marker at 0.12.
    if (brokenFloor) scene().Instantiate(*brokenFloor, GroundPoint(4.0f * offset));
    if (auto* gm = scene().FindObjectOfType<GameManager>()) gm->FireBall();
    scene().Destroy(&gameObject());
  }
  if (hasKillEffect) {
    if (brokenFloor_Kill) scene().Instantiate(*brokenFloor_Kill, GroundPoint(4.0f * offset));
    if (auto* gm = scene().FindObjectOfType<GameManager>()) gm->FireBall();
    scene().Destroy(&gameObject());
  }
  if (inactive) return;
  // Only the player's balls are judged here: one landing at z 3.8 is out, one at exactly 3.75 is
  // in.
  if (playerHit && transform().position().z > kOutLineZ) {
    Out();
    return;
  }
  const engine::Vec3 mark = GroundPoint(offset);
  if (!ballEffectGo) {
    if (ballEffect) ballEffectGo = scene().Instantiate(*ballEffect, mark);
  } else {
    // Hide, move and show again: the marker's animation restarts.
    ballEffectGo->SetActive(false);
    ballEffectGo->transform().SetPosition(mark);
    ballEffectGo->SetActive(true);
  }
}

void Ball::Out() {
  if (wrongSideEffect) scene().Instantiate(*wrongSideEffect, GroundPoint(offset));
  if (auto* gm = scene().FindObjectOfType<GameManager>()) gm->Out();
  scene().Destroy(&gameObject());
}

void Ball::OnDestroy() {
  // The marker is not parented to the ball, so it has to be removed separately.
  if (ballEffectGo) scene().Destroy(ballEffectGo.get());
}

}  // namespace game
