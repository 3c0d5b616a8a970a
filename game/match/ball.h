#pragma once
// The ball: remembers who hit it last, carries the fire and kill looks, marks its bounces and
// turns its ground contacts into point decisions. Made by GameManager::Serve and reused from
// serve to serve until it removes itself (an out landing, or a ground contact on fire or as a
// kill ball).

#include "engine/anim/animator.h"
#include "engine/anim/animator_bool.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/ref.h"

namespace game {

class Ball final : public engine::Component {
 public:
  // The out line: a ball last hit by the player that comes down beyond it is out.
  static constexpr float kOutLineZ = 3.75f;

  engine::Ref<engine::RigidBody> rb;            // the ball's body; its held flag pauses `circle`
  engine::PrefabRef ballEffect;                 // bounce marker
  float offset = 0.12f;                         // centre to ground at contact (the radius)
  engine::Ref<engine::Animator> circle;         // ring, boolean "Paused"; hidden when the flames start
  engine::Ref<engine::GameObject> flames;       // active = on fire
  engine::PrefabRef KillEffect;                 // attached when the ball becomes a kill ball
  bool hasKillEffect = false;
  engine::PrefabRef brokenFloor_Kill;           // floor crack of a kill ball
  engine::MaterialRef flameMat;                 // the ball's material while on fire
  engine::Ref<engine::Animator> anim;           // trigger "Grow" when the flames start
  engine::PrefabRef brokenFloor;                // floor crack of a ball on fire
  engine::PrefabRef wrongSideEffect;            // left where a ball lands out
  // The point of this rally is decided: triggers and ordinary ground contacts no longer count.
  bool inactive = false;
  // Last hitter: true = the player.
  bool playerHit = false;

  // Hides the flames and the kill effect, clears inactive; keeps material, ring and last hitter.
  void Init();
  void SetLastHit(bool player) { playerHit = player; }
  bool GetLastHit() const { return playerHit; }
  // true: the ball catches fire; false: it becomes a kill ball. Each only once.
  void Flames(bool isPowerUp);
  void Out();
  bool onFire() const { return flames && flames->activeSelf(); }

  void Start() override { Init(); }
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnDestroy() override;

 private:
  engine::Vec3 GroundPoint(float depth) const;

  engine::Ref<engine::GameObject> ballEffectGo;
  engine::Ref<engine::GameObject> killEffectGo;
  engine::AnimatorBool circlePaused_{"Paused"};
};

}  // namespace game
