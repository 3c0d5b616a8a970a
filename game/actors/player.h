#pragma once
// The human player's character at the near (+z) end. It runs to the run target by itself; the
// person only presses: when the ball is in the hitting window (or a power bar is up), a press in
// the lower two thirds of the screen hits it toward the half of the court on that side.

#include "engine/anim/animator.h"
#include "engine/anim/animator_bool.h"
#include "engine/anim/audio_source.h"
#include "engine/anim/particle_system.h"
#include "engine/core/math.h"
#include "engine/core/turn_memo.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"

namespace game {

class Ball;
class CameraMovement;
class EncouragingText;
class GameManager;
class RandomPitch;

class Player final : public engine::Component {
 public:
  // World gravity outside a bar shot's strike.
  static constexpr float kGravity = -25.0f;

  // --- tuning ---
  float speed = 7.0f;                   // running speed toward the run target, units/s
  float turnSpeed = 10.0f;              // yaw slerp factor per second
  float ballRange = 1.2f;               // half-depth of the hitting window
  float force = 16.0f;                  // speed of a plain hit; base of a bar shot's speed
  float upForce = 8.0f;                 // upward speed added to every shot
  float moveRange = 3.2f;               // aimed x lies in [−moveRange, moveRange]
  float powerbarSpeedMin = 1.6f;        // bounds of the bar speed drawn once per scene
  float powerbarSpeedMax = 2.2f;
  float powerbarMaxSlowdown = 2.5f;     // divides the rising speed above a fill of 0.95
  float swipeSensitivity = 1.0f;        // only its sign matters
  bool isClickShoot = true;             // presses are handled only while true
  float timeScaleTest = 0.35f;          // slow motion while a returned ball is in the window
  int barShotDiamonds = 1;              // paid for a bar shot filled above barShotMinFill, outside the bonus round
  float barShotMinFill = 0.95f;

  // --- references ---
  engine::Ref<engine::Animator> anim;            // "Right", "Moving"; "Hit right", "Serve", "Power serve"
  engine::Ref<engine::GameObject> head;
  engine::Ref<engine::GameObject> lookAt;
  engine::Ref<engine::ParticleSystem> moveParticles;
  engine::Ref<engine::GameObject> ball;          // set by GameManager::Serve
  engine::Ref<Ball> ballScript;                  // set by GameManager::Serve
  engine::Ref<engine::Animator> indicator;       // the power bar: "Active", trigger "Max"
  engine::Ref<engine::Animator> rangeCircle;     // "Show" is the hitting-window state
  engine::Ref<engine::Image> indicatorFill;      // its fill amount is the bar value
  engine::Ref<engine::GameObject> opponent;
  engine::Ref<engine::AudioSource> hitAudio;
  engine::Ref<engine::AudioSource> fireBallAudio;
  engine::Ref<RandomPitch> randomPitch;
  engine::Ref<engine::Animator> swipeLabel;      // hint: trigger "Play"
  engine::Ref<engine::Animator> startPanel;      // trigger "Hide"
  engine::Ref<engine::GameObject> gamePanel;     // hidden until the first hit
  engine::Ref<engine::GameObject> scoreTexts;    // optional; hidden until the first hit
  engine::Ref<engine::GameObject> matchLabel;    // with a Text: the tournament number
  engine::Ref<engine::GameObject> racket;
  engine::PrefabRef brokenRacket;
  engine::Ref<engine::Animator> diamondEffect;   // trigger "Play"
  engine::Ref<CameraMovement> cameraMovement;
  engine::Ref<EncouragingText> encouragingTexts;
  engine::Ref<engine::GameObject> hitEffect;     // optional
  engine::Ref<engine::Animator> anim_dance;      // optional

  // --- operations ---
  void SetBar(bool active) { showBar = active; }
  void SetKillBar(bool active) { showBar_Kill = active; }
  void SetTarget(const engine::Vec3& pos) { target = pos; }
  // Sets the ball on fire (true) or makes it a kill ball (false), with the fire sound.
  void ComboDone(Ball* ball, bool isPowerUp);

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  // --- state, written from outside as the match requires ---
  bool showBar = false;             // serve bar requested
  bool showBar_Kill = false;        // kill bar requested
  engine::Vec3 target{0.0f};        // run target; (0, 0, 0): none

  bool showBar_KillSwitch() const { return showBar_KillSwitch_; }
  bool shoot() const { return shoot_; }
  bool barInUse() const;
  float powerbarSpeed() const { return powerbarSpeed_; }
  // The power bar is up (its "Active").
  bool indicatorActive() const { return indicator && indicatorActive_.Get(*indicator); }
  bool windowOpen() const { return rangeCircle && rangeShow_.Get(*rangeCircle); }

 private:
  // The head's last look, reused while its direction stays bitwise the same (a character and a
  // ball standing still between points).
  engine::Transform::LookMemo headLookMemo_;
  // The body's last turn, reused while it stands or runs at a settled heading.
  engine::TurnMemo turnMemo_;
  // The animator parameters set or read every frame.
  engine::AnimatorBool animRight_{"Right"};
  engine::AnimatorBool animMoving_{"Moving"};
  mutable engine::AnimatorBool indicatorActive_{"Active"};
  mutable engine::AnimatorBool rangeShow_{"Show"};

  void MovementStep();
  void BarStep();
  void RangeStep();
  void OpenWindow();
  void PressStep();
  void Hit(float px, float py);
  float Aim(float px);
  void Release(engine::RigidBody* rb);
  float fill() const;
  engine::Sequence MaxFlash();
  engine::Sequence ShootingLock();
  engine::Sequence BarShot(engine::Ref<engine::RigidBody> rb, engine::Vec3 d, bool power);
  void SetGravityY(float y);

  bool showBar_KillSwitch_ = false;
  int swipeLabelCount = 0;
  engine::Vec3 startVelocity{0.0f};
  float powerbarSpeed_ = 0.0f;
  bool right = false;
  bool moving = false;
  float delta = 1.0f;
  bool max = false;
  float lastFillAmount = -1.0f;
  float rotation = 180.0f;
  bool shoot_ = true;
  engine::Ref<GameManager> manager;
  float fillSpeed = 0.0f;
  float fillSpeed_Kill = 0.0f;
  float Gravity_Y = kGravity;
};

}  // namespace game
