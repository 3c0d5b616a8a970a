#pragma once
// The match camera's controller. After all per-frame work it eases the camera toward a point
// behind and above `camTarget` and sets its rotation: the fixed view stays on the centre line at
// a constant angle, the follow view tracks the target sideways and turns with it. It also offers
// a positional shake, a height zoom and a temporary switch to another target. While the
// component is disabled the camera keeps whatever pose it has.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "engine/scene/sequence.h"

namespace game {

class CameraMovement final : public engine::Component {
 public:
  // Follow view: the camera's z is the target's z minus this (negative: behind a target at +z).
  float distance = -5.5f;
  // Follow view: the camera's y is the target's y plus this; scaled by Zoom.
  float height = 3.5f;
  // Fixed view: the camera's z is the target's z minus this.
  float distance_noMove = -7.0f;
  // Fixed view: the camera's y is the target's y plus this.
  float height_noMove = 9.0f;
  // Smoothing time, in seconds, of the position easing; a switch replaces it while it runs.
  float smoothness = 0.3f;
  // Follow view: degrees of yaw per unit of the target's x.
  float rotationForce = 2.0f;
  // Factor Zoom applies to `height`.
  float zoomHeightMultiplier = 1.2f;
  // Follow view requested by the scene.
  bool isMove_0 = false;

  // The followed object; a switch replaces it while it runs. Absent: the camera stays put.
  engine::Ref<engine::GameObject> camTarget;

  // Follow view requested by code (the player's hits, switches); false when the camera starts.
  bool isMove = false;

  // A jitter of up to `amount` per axis, every frame for `duration` seconds of game time; the
  // offsets are left for the easing to pull back. Not started: the caller starts it.
  engine::Sequence Shake(float duration, float amount);
  // Scales `height` by `zoomHeightMultiplier` (zoomIn) or by its inverse.
  void Zoom(bool zoomIn);
  // Starts Switch on this camera.
  void SwitchTargetTemp(engine::Ref<engine::GameObject> newTarget, float duration, float smooth);
  // Follows newTarget with smoothing time `smooth` for `duration` seconds, then eases back to the
  // earlier target for 1 s with the same smoothing, then restores the smoothing and clears
  // `isMove`. Overlapping switches share one remembered target and smoothing, taken by the first
  // and given back when the last one ends, so a temporary switch never becomes permanent.
  engine::Sequence Switch(engine::Ref<engine::GameObject> newTarget, float duration, float smooth);

  // Carried state of the position easing.
  const engine::Vec3& velocity() const { return velocity_; }
  // Local rotation (degrees) the camera takes when a switch begins.
  const engine::Vec3& scoreRot() const { return scoreRot_; }

  void Start() override;
  void LateUpdate() override;

 private:
  void FollowView(const engine::Vec3& target);
  void FixedView(const engine::Vec3& target);

  engine::Vec3 velocity_{0.0f};
  engine::Vec3 scoreRot_{16.673f, 180.0f, 0.0f};
  // Switches that have begun and not yet ended, and those still inside their `duration`.
  int switchesRunning_ = 0;
  int switchesHolding_ = 0;
  engine::Ref<engine::GameObject> savedTarget_;
  float savedSmoothness_ = 0.0f;
};

}  // namespace game
