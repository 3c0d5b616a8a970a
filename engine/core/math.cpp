#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// glm::angleAxis, bit for bit: a zero angle (of either sign) takes sin(±0) = ±0 and cos(±0) = 1,
// which IEEE arithmetic guarantees, without the library call. Most turns are about one axis.
Quat AngleAxis(float deg, const Vec3& axis) {
  const float angle = glm::radians(deg);
  if (angle == 0.0f) return Quat(1.0f, axis * (angle * 0.5f));
  return glm::angleAxis(angle, axis);
}
}  // namespace

Quat Euler(float pitchDeg, float yawDeg, float rollDeg) {
  const Quat qx = AngleAxis(pitchDeg, kRight);
  const Quat qy = AngleAxis(yawDeg, kUp);
  const Quat qz = AngleAxis(rollDeg, kForward);
  return qy * qx * qz;
}

namespace {
float Wrap360(float deg) {
  // fmod is exact and returns an argument of size below 360 unchanged; the angles read off a
  // rotation always are, and skip the call.
  float r = (deg > -360.0f && deg < 360.0f) ? deg : std::fmod(deg, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// The angles of a rotation in radians, before wrapping; the yaw only when asked for (it is the one
// angle a turn toward a heading does not read).
template <bool kWithYaw>
Vec3 Radians(const Quat& q) {
  // Inverse of Euler(): R = Ry * Rx * Rz.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]
  // asin(±0) = ±0 and atan2(±0, x > 0) = ±0 exactly: a rotation about the vertical alone (no
  // pitch, no roll) skips those calls.
  const float sinPitch = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float pitch = sinPitch == 0.0f ? sinPitch : std::asin(sinPitch);
  float yaw = 0.0f, roll;
  if (std::abs(sinPitch) < 0.9999f) {
    if constexpr (kWithYaw) yaw = std::atan2(m[2][0], m[2][2]);
    roll = m[0][1] == 0.0f && m[1][1] > 0.0f ? m[0][1] : std::atan2(m[0][1], m[1][1]);
  } else {
    if constexpr (kWithYaw) yaw = std::atan2(-m[0][2], m[0][0]);
    roll = 0.0f;
  }
  return {pitch, yaw, roll};
}
}  // namespace

Vec3 EulerAngles(const Quat& q) {
  const Vec3 r = Radians<true>(q);
  return {Wrap360(glm::degrees(r.x)), Wrap360(glm::degrees(r.y)), Wrap360(glm::degrees(r.z))};
}

Vec2 PitchAndRoll(const Quat& q) {
  const Vec3 r = Radians<false>(q);
  return {Wrap360(glm::degrees(r.x)), Wrap360(glm::degrees(r.z))};
}

Quat TurnTowardYaw(const Quat& current, float yawDeg, float t) {
  const Vec2 pr = PitchAndRoll(current);
  return Slerp(current, Euler(pr.x, yawDeg, pr.y), t);
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(1, 0, 0), f);
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
  return glm::normalize(glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f)));
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  const Vec3 d = target - current;
  const float dist = glm::length(d);
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vec3 change = current - target;
  const Vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  Vec3 output = target + (change + temp) * exp;
  // Never overshoot the goal.
  if (glm::dot(target - current, output - target) > 0.0f) {
    output = target;
    velocity = deltaTime > 0.0f ? (output - target) / deltaTime : Vec3(0.0f);
  }
  return output;
}

float DeltaAngle(float a, float b) {
  float d = std::fmod(a - b, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

}  // namespace engine
