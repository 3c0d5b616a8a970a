#include "app/window/stroke_pose.h"

#include <algorithm>
#include <cmath>

namespace app::window {

namespace {

using Arm = FigureRig::Arm;
using Pose = FigureRig::Pose;

// The shoulder of the racket arm in the standing figure.
constexpr glm::vec3 kShoulder(0.26f, 1.41f, 0.0f);
// Beyond this to either side, or this far behind the figure, no stroke reaches the ball: the
// shoulder is 0.26 out and arm and racket are about 1.2 long.
constexpr float kReachSide = 1.45f;
constexpr float kReachBehind = 1.3f;

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
float Smooth(float t) {
  t = Clamp01(t);
  return t * t * (3.0f - 2.0f * t);
}
float Mix(float a, float b, float k) { return a + (b - a) * k; }
Arm Mix(const Arm& a, const Arm& b, float k) {
  return {Mix(a.raise, b.raise, k), Mix(a.spread, b.spread, k), Mix(a.sweep, b.sweep, k), Mix(a.elbow, b.elbow, k)};
}

// What a stroke sets: the two arms, the chest, and how deep the knees bend.
struct Key {
  Arm right, left;
  float twist = 0.0f, lean = 0.0f, side = 0.0f, knee = 0.0f;
  float stepRight = 0.0f, stepLeft = 0.0f;  // hip swing of each leg
};
Key Mix(const Key& a, const Key& b, float k) {
  return {Mix(a.right, b.right, k), Mix(a.left, b.left, k), Mix(a.twist, b.twist, k), Mix(a.lean, b.lean, k),
          Mix(a.side, b.side, k),   Mix(a.knee, b.knee, k),   Mix(a.stepRight, b.stepRight, k),
          Mix(a.stepLeft, b.stepLeft, k)};
}

// How far below the shoulder the ball is, 0 (at shoulder height or above) … 1 (at the feet):
// the figure bends its knees and leans in to meet a low ball.
float Low(const glm::vec3& ball) { return Clamp01((kShoulder.y - ball.y) / 1.2f); }

// The arm pointing from the shoulder at the ball: spread is the angle up from hanging, sweep the
// angle round toward the front (0 out to the side, 90 straight ahead, 180 across the body).
Arm ArmAt(const glm::vec3& ball, float minSweep, float maxSweep) {
  const glm::vec3 d = ball - kShoulder;
  const float around = glm::degrees(std::atan2(d.z, d.x));
  const float up = glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
  // The racket stands 40° off the forearm toward the front, so the arm points a little short.
  return {0.0f, std::clamp(83.0f + up, 15.0f, 120.0f), std::clamp(around, minSweep, maxSweep) - 15.0f, 8.0f};
}

Key WindUpKey(StrokePose::Kind kind, const glm::vec3& ball) {
  const float low = Low(ball);
  Key k;
  k.knee = 18.0f + 30.0f * low;
  k.lean = 6.0f + 14.0f * low;
  switch (kind) {
    case StrokePose::Kind::Forehand:
    case StrokePose::Kind::Reach:
      // Shoulders turned, the racket back and up behind the right hip, the free hand out front.
      k.twist = 40.0f;
      k.right = {10.0f, 55.0f, -55.0f, 35.0f};
      k.left = {55.0f, 15.0f, 35.0f, 25.0f};
      break;
    case StrokePose::Kind::Backhand:
      // Turned the other way, the racket taken back past the left hip with both hands.
      k.twist = -45.0f;
      k.right = {35.0f, 50.0f, 150.0f, 45.0f};
      k.left = {30.0f, 20.0f, 50.0f, 80.0f};
      break;
  }
  return k;
}

Key ContactKey(StrokePose::Kind kind, const glm::vec3& ball) {
  const float low = Low(ball);
  Key k;
  k.knee = 15.0f + 40.0f * low;
  k.lean = 4.0f + 22.0f * low;
  switch (kind) {
    case StrokePose::Kind::Forehand:
      k.twist = 5.0f;
      k.right = ArmAt(ball, -70.0f, 110.0f);  // a ball behind is scooped low at the side
      k.left = {35.0f, 25.0f, 20.0f, 40.0f};
      break;
    case StrokePose::Kind::Backhand:
      k.twist = -10.0f;
      k.right = ArmAt(ball, 70.0f, 200.0f);
      k.left = {-15.0f, 30.0f, 0.0f, 20.0f};
      break;
    case StrokePose::Kind::Reach: {
      // The ball is out of reach: lunge after it, the arm long and low toward it, leaning on the
      // leg on its side, the other arm back for balance.
      const bool right = ball.x >= 0.0f;
      k.right = ArmAt(ball, -30.0f, 200.0f);
      k.right.spread = std::min(k.right.spread, 62.0f);
      k.right.elbow = 12.0f;
      k.left = {-25.0f, 28.0f, 0.0f, 30.0f};
      k.side = right ? 16.0f : -16.0f;
      k.twist = right ? 10.0f : -25.0f;
      k.knee = 35.0f;
      k.lean = 14.0f;
      if (right)
        k.stepRight = 30.0f;
      else
        k.stepLeft = 30.0f;
      break;
    }
  }
  return k;
}

Key FinishKey(StrokePose::Kind kind) {
  Key k;
  k.knee = 10.0f;
  k.lean = 4.0f;
  switch (kind) {
    case StrokePose::Kind::Forehand:
      // Through the ball and up over the left shoulder, the chest turned to the net and past.
      k.twist = -35.0f;
      k.right = {70.0f, 60.0f, 150.0f, 75.0f};
      k.left = {20.0f, 20.0f, 10.0f, 95.0f};
      break;
    case StrokePose::Kind::Backhand:
      // Up and out over the right shoulder.
      k.twist = 30.0f;
      k.right = {80.0f, 95.0f, 35.0f, 30.0f};
      k.left = {60.0f, 30.0f, 60.0f, 70.0f};
      break;
    case StrokePose::Kind::Reach:
      break;
  }
  return k;
}

void Lay(Pose& pose, const Key& k, float w) {
  pose.arms[0] = Mix(pose.arms[0], k.right, w);
  pose.arms[1] = Mix(pose.arms[1], k.left, w);
  pose.chestTwist = Mix(pose.chestTwist, k.twist, w);
  pose.chestLean = Mix(pose.chestLean, k.lean, w);
  pose.chestSide = Mix(pose.chestSide, k.side, w);
  for (FigureRig::Leg& leg : pose.legs) leg.knee = Mix(leg.knee, k.knee, w);
  pose.legs[0].swing = Mix(pose.legs[0].swing, k.stepRight, w);
  pose.legs[1].swing = Mix(pose.legs[1].swing, k.stepLeft, w);
}

}  // namespace

StrokePose::Kind StrokePose::KindFor(const glm::vec3& ball) {
  if (std::abs(ball.x) > kReachSide || ball.z < -kReachBehind) return Kind::Reach;
  // A ball in line with the body is taken on the forehand, as a player steps round it.
  return ball.x >= -0.15f ? Kind::Forehand : Kind::Backhand;
}

void StrokePose::WindUp(Pose& pose, const glm::vec3& ball, float amount) {
  if (amount <= 0.0f) return;
  Lay(pose, WindUpKey(KindFor(ball), ball), Smooth(amount));
}

void StrokePose::Swing(Pose& pose, const glm::vec3& ball, float t) {
  if (t >= kDone) return;
  const Kind kind = KindFor(ball);
  const Key windUp = WindUpKey(kind, ball);
  const Key contact = ContactKey(kind, ball);
  Key k;
  if (t <= -kSwingIn) {
    k = windUp;
  } else if (t <= 0.0f) {
    k = Mix(windUp, contact, Smooth((t + kSwingIn) / kSwingIn));
  } else if (kind == Kind::Reach) {
    k = contact;  // held while the ball goes by
  } else {
    k = Mix(contact, FinishKey(kind), Smooth(t / 0.28f));
  }
  // Back to the run or rest pose at the end.
  const float w = 1.0f - Smooth((t - 0.4f) / (kDone - 0.4f));
  Lay(pose, k, w);
}

}  // namespace app::window
