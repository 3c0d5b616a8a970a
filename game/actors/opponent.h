#pragma once
// The computer opponent at the far (−z) end. Told where the player aimed, it runs there after a
// reaction delay; a ball entering its trigger volume within its reach sideways is returned to a
// random point on the player's depth line, where the player's character then runs. Balls on fire
// and kill balls are never returned.

#include "engine/anim/animator.h"
#include "engine/anim/animator_bool.h"
#include "engine/anim/audio_source.h"
#include "engine/anim/particle_system.h"
#include "engine/core/math.h"
#include "engine/core/turn_memo.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"
#include "game/actors/opponent_rules.h"

namespace game {

class Ball;
class GameManager;
class RandomPitch;

class Opponent final : public engine::Component {
 public:
  float speed = 6.0f;                            // full running speed, units/s
  float turnSpeed = 10.0f;
  engine::Ref<engine::Animator> anim;            // "Right", "Moving"; "Hit right", "Serve"
  engine::Ref<engine::Animator> anim_dance;      // optional
  engine::Ref<engine::GameObject> head;
  engine::Ref<engine::GameObject> lookAt;
  engine::Ref<engine::ParticleSystem> moveParticles;
  engine::Ref<engine::GameObject> ball;          // set by GameManager::Serve
  engine::Ref<Ball> ballScript;                  // set by GameManager::Serve
  engine::Ref<engine::Animator> arrow;           // trigger "Play"
  float force = 16.0f;                           // speed of a return along its direction
  float upForce = 8.0f;                          // upward speed added to a return
  engine::Ref<engine::GameObject> player;
  float moveRange = 3.2f;                        // half-width of the return's aim band
  engine::Ref<engine::GameObject> servePoint;    // returns leave from here; follows sideways
  engine::Ref<engine::AudioSource> hitAudio;
  engine::Ref<RandomPitch> randomPitch;
  bool notRotating = false;
  bool followBall = false;
  OpponentRules rules;                           // reach, reaction delays, walk back, missed swings

  // A new run target; isOver skips the reaction delay.
  void SetTarget(const engine::Vec3& pos, bool isOver);
  // Plays a return (or, with noFlame and a spawn point, the opponent's serve).
  void HitBall(bool noFlame, engine::GameObject* spawnPosition);
  // Ignores ball contacts for 1 s.
  engine::Sequence JustHit();
  void TriggerArrow();

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

  const engine::Vec3& target() const { return target_; }
  float reactionTime() const { return ReactionTime; }
  float runSpeed() const { return runSpeed_; }
  bool justHit() const { return justHit_; }
  const engine::Vec3& bornPos() const { return bornPos_; }

 private:
  // The head's last look, reused while its direction stays bitwise the same (a character and a
  // ball standing still between points).
  engine::Transform::LookMemo headLookMemo_;
  // The body's last turn, reused while it stands or runs at a settled heading.
  engine::TurnMemo turnMemo_;
  // The animator parameters set every frame.
  engine::AnimatorBool animRight_{"Right"};
  engine::AnimatorBool animMoving_{"Moving"};

  bool BallLastHitByPlayer() const;

  engine::Vec3 target_{0.0f};
  bool right = false;
  bool moving = false;
  bool justHit_ = false;
  engine::Vec3 serveStart{0.0f};
  float rotation = 0.0f;
  engine::Vec3 bornPos_{0.0f};
  float runSpeed_ = 0.0f;
  float ReactionTime = 0.5f;
  engine::Ref<GameManager> manager;
};

}  // namespace game
