#include "game/actors/camera_movement.h"

#include <utility>

#include "engine/core/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/transform.h"

namespace game {

namespace {
// The follow view never looks flatter than this once it has run for a moment.
constexpr float kMinFollowPitch = 37.0f;
constexpr float kPitchRiseSpeed = 40.0f;  // degrees per second
constexpr engine::Vec3 kFixedViewRotation{52.883f, 180.0f, 0.0f};
constexpr double kSwitchReturnSeconds = 1.0;
}  // namespace

void CameraMovement::Start() { isMove = false; }

void CameraMovement::LateUpdate() {
  engine::GameObject* target = camTarget.get();
  if (!target) return;
  const engine::Vec3 targetPosition = target->transform().position();
  if (isMove || isMove_0)
    FollowView(targetPosition);
  else
    FixedView(targetPosition);
}

void CameraMovement::FollowView(const engine::Vec3& target) {
  engine::Transform& t = transform();
  const float dt = engine().time().deltaTime();

  engine::Vec3 local = t.localEulerAngles();
  // Angles read back in [0, 360); a camera tilted slightly upward is below the minimum as well.
  const float pitch = engine::DeltaAngle(local.x, 0.0f);
  if (pitch < kMinFollowPitch) {
    local.x = pitch + kPitchRiseSpeed * dt;
    t.SetLocalEulerAngles(local);
  }

  const engine::Vec3 goal{target.x, target.y + height, target.z - distance};
  t.SetPosition(engine::SmoothDamp(t.position(), goal, velocity_, smoothness, dt));

  const engine::Vec3 world = t.eulerAngles();
  t.SetEulerAngles({world.x, target.x * rotationForce - 180.0f, world.z});
}

void CameraMovement::FixedView(const engine::Vec3& target) {
  engine::Transform& t = transform();
  const engine::Vec3 goal{0.0f, target.y + height_noMove, target.z - distance_noMove};
  t.SetPosition(engine::SmoothDamp(t.position(), goal, velocity_, smoothness, engine().time().deltaTime()));
  static const engine::Quat fixedRotation = engine::Euler(kFixedViewRotation);
  t.SetRotation(fixedRotation);
}

engine::Sequence CameraMovement::Shake(float duration, float amount) {
  // The caller may start this on another object, which can outlive the camera.
  const engine::Ref<CameraMovement> self(this);
  float elapsed = 0.0f;
  while (elapsed < duration) {
    if (!self) co_return;
    engine::Random& random = engine().random();
    // Braced initialisation fixes the draw order: x, y, z.
    const engine::Vec3 offset{random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
    transform().SetPosition(transform().position() + offset * amount);
    elapsed += engine().time().deltaTime();
    co_await engine::NextFrame();
  }
}

void CameraMovement::Zoom(bool zoomIn) {
  if (zoomIn)
    height *= zoomHeightMultiplier;
  else
    height /= zoomHeightMultiplier;
}

void CameraMovement::SwitchTargetTemp(engine::Ref<engine::GameObject> newTarget, float duration, float smooth) {
  StartSequence(Switch(std::move(newTarget), duration, smooth));
}

engine::Sequence CameraMovement::Switch(engine::Ref<engine::GameObject> newTarget, float duration, float smooth) {
  const engine::Ref<CameraMovement> self(this);
  if (switchesRunning_ == 0) {
    savedTarget_ = camTarget;
    savedSmoothness_ = smoothness;
  }
  ++switchesRunning_;
  ++switchesHolding_;
  isMove = true;
  transform().SetLocalEulerAngles(scoreRot_);
  camTarget = std::move(newTarget);
  smoothness = smooth;

  co_await engine::Wait(duration);
  if (!self) co_return;
  // A later switch still inside its duration keeps its own target.
  if (--switchesHolding_ == 0) camTarget = savedTarget_;

  co_await engine::Wait(kSwitchReturnSeconds);
  if (!self) co_return;
  if (--switchesRunning_ == 0) {
    smoothness = savedSmoothness_;
    isMove = false;
  }
}

}  // namespace game
