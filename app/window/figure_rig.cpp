/*
 * Turns a pose of joint angles into joint matrices, and those into the coloured shapes of a
 * figure. Solve chains each joint onto its parent, Parts hangs shapes on the joints, and
 * FigureFrame carries the result into the renderer's frame. Solve and Parts need the same form,
 * because both take bone lengths from one table. Idle makes a pose from time and phase alone, and
 * nothing is kept between calls.
 */
#include "app/window/figure_rig.h"

#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/game_object.h"

namespace app::window {

namespace {

using engine::PrimitiveShape;
using Paint = FigureRig::Paint;

// In a product such as T * Ry * Rx the rightmost matrix acts first: a point is turned by Rx, then
// by Ry, and moved last.
glm::mat4 T(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }
glm::mat4 Rx(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {1, 0, 0}); }
glm::mat4 Ry(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {0, 1, 0}); }
glm::mat4 Rz(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {0, 0, 1}); }

// Proportions of one form, in figure space.
struct Build {
  // Heights are steps from the parent joint, not from the ground: the standing head's centre is at
  // 0.9 + 0.07 + 0.58 + 0.14 = 1.69.
  float pelvisY, chestAbove, headAbove, headCentre;
  glm::vec3 headSize;
  float shoulderX, shoulderY, upperArm, lowerArm;
  float hipX, thigh, shin;
  glm::vec3 torsoSize;
  float restSpread, restThighSwing, restKnee;
};

constexpr Build kStanding{0.9f,  0.07f, 0.58f, 0.14f, {0.44f, 0.44f, 0.42f}, 0.26f, 0.44f, 0.3f, 0.27f,
                          0.11f, 0.42f, 0.4f,  {0.44f, 0.58f, 0.28f},        7.0f,  0.0f,  0.0f};
// The shin is 0 because Parts returns before the lower legs of this form; a thigh swing of 90
// points the thighs ahead along +z.
constexpr Build kSeated{0.2f,  0.05f, 0.6f,  0.13f, {0.32f, 0.34f, 0.32f}, 0.24f, 0.48f, 0.24f, 0.22f,
                        0.11f, 0.36f, 0.0f,  {0.44f, 0.56f, 0.3f},         10.0f, 90.0f, 0.0f};

const Build& Of(FigureRig::Form form) { return form == FigureRig::Form::Standing ? kStanding : kSeated; }

}  // namespace

// Only the height sets the scale, equally on every axis: a standing renderer 3.8 tall gets 2,
// whatever its width and depth.
glm::mat4 FigureRig::FigureFrame(const engine::MeshRenderer& body) {
  const glm::vec3 size = body.size;
  if (FormOf(size) == Form::Standing)
    return glm::translate(glm::mat4(1.0f), body.center - glm::vec3(0.0f, size.y * 0.5f, 0.0f)) *
           glm::scale(glm::mat4(1.0f), glm::vec3(size.y / 1.9f));
  return glm::translate(glm::mat4(1.0f), body.center) * glm::scale(glm::mat4(1.0f), glm::vec3(size.y / 1.1f));
}

FigureRig::Skeleton FigureRig::Solve(const Pose& p, Form form) {
  const Build& b = Of(form);
  Skeleton s;
  // The twist is shared: 30° turns the hips and legs by 12° here, and the chest adds 18° to reach
  // the full 30°.
  s.joints[kPelvis] = T(0.0f, b.pelvisY, 0.0f) * Ry(0.4f * p.chestTwist);
  s.joints[kChest] = s.joints[kPelvis] * T(0.0f, b.chestAbove, 0.0f) * Ry(0.6f * p.chestTwist) * Rx(p.chestLean) *
                     Rz(-p.chestSide);
  s.joints[kHead] = s.joints[kChest] * T(0.0f, b.headAbove + 0.01f * p.breath, 0.0f) * Ry(p.headTurn) * Rx(p.headNod);
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? 1.0f : -1.0f;  // the right arm and leg at +x
    const Arm& a = p.arms[i];
    // Read from the right: the arm, hanging along -y, is first spread outward, then raised, then
    // swept about the vertical. `side` mirrors spread and sweep, so equal angles give symmetrical
    // arms.
    s.joints[kUpperArm + i] = s.joints[kChest] * T(side * b.shoulderX, b.shoulderY + 0.01f * p.breath, 0.0f) *
                              Ry(-side * a.sweep) * Rx(-a.raise) * Rz(side * (b.restSpread + a.spread));
    // Elbow and knee turn in opposite senses: a forearm bends towards +z, a shin towards -z.
    s.joints[kLowerArm + i] = s.joints[kUpperArm + i] * T(0.0f, -b.upperArm, 0.0f) * Rx(-a.elbow);
    s.joints[kHand + i] = s.joints[kLowerArm + i] * T(0.0f, -b.lowerArm, 0.0f);
    const Leg& l = p.legs[i];
    s.joints[kThigh + i] = s.joints[kPelvis] * T(side * b.hipX, 0.0f, 0.0f) * Rx(-(b.restThighSwing + l.swing));
    s.joints[kShin + i] = s.joints[kThigh + i] * T(0.0f, -b.thigh, 0.0f) * Rx(b.restKnee + l.knee);
  }
  return s;
}

void FigureRig::Parts(const Skeleton& s, Form form, const std::function<void(const Part&)>& emit) {
  const Build& b = Of(form);
  auto part = [&](int joint, PrimitiveShape shape, glm::vec3 at, glm::vec3 size, Paint paint) {
    emit({s.joints[joint] * glm::translate(glm::mat4(1.0f), at) * glm::scale(glm::mat4(1.0f), size), shape, size, paint});
  };
  const glm::vec3 torso = b.torsoSize;
  part(kChest, PrimitiveShape::Capsule, {0.0f, torso.y * 0.4f, 0.0f}, torso, Paint::Shirt);
  part(kHead, PrimitiveShape::Sphere, {0.0f, b.headCentre, 0.0f}, b.headSize, Paint::Skin);
  for (int i = 0; i < 2; ++i) {
    // The capsules are longer than their bones so that neighbours overlap at the joints: a
    // standing upper arm of 0.3 gets 0.4, from 0.065 above the shoulder to 0.035 past the elbow.
    part(kUpperArm + i, PrimitiveShape::Capsule, {0.0f, -b.upperArm * 0.45f, 0.0f}, {0.13f, b.upperArm + 0.1f, 0.13f},
         Paint::Shirt);
    part(kLowerArm + i, PrimitiveShape::Capsule, {0.0f, -b.lowerArm * 0.5f, 0.0f}, {0.1f, b.lowerArm + 0.06f, 0.1f},
         Paint::Skin);
    part(kThigh + i, PrimitiveShape::Capsule, {0.0f, -b.thigh * 0.45f, 0.0f}, {0.18f, b.thigh + 0.12f, 0.18f},
         Paint::Pants);
  }
  if (form == Form::Seated) return;

  // The standing figure's face, neck, hands, hips and lower legs.
  const float hc = b.headCentre, front = b.headSize.z * 0.5f;
  part(kChest, PrimitiveShape::Cylinder, {0.0f, b.headAbove - 0.04f, 0.0f}, {0.13f, 0.16f, 0.13f}, Paint::Skin);
  part(kPelvis, PrimitiveShape::Capsule, {0.0f, 0.04f, 0.0f}, {0.4f, 0.26f, 0.26f}, Paint::Pants);
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? 1.0f : -1.0f;
    part(kHead, PrimitiveShape::Sphere, {side * 0.085f, hc + 0.02f, front - 0.03f}, {0.1f, 0.11f, 0.06f},
         Paint::EyeWhite);
    part(kHead, PrimitiveShape::Sphere, {side * 0.085f, hc + 0.015f, front - 0.005f}, {0.05f, 0.065f, 0.03f},
         Paint::EyeDark);
    part(kHand + i, PrimitiveShape::Sphere, {0.0f, -0.03f, 0.0f}, {0.11f, 0.12f, 0.11f}, Paint::Skin);
    part(kShin + i, PrimitiveShape::Capsule, {0.0f, -b.shin * 0.45f, 0.0f}, {0.13f, b.shin + 0.08f, 0.13f},
         Paint::Skin);
    part(kShin + i, PrimitiveShape::Box, {0.0f, -b.shin - 0.03f, 0.05f}, {0.15f, 0.1f, 0.3f}, Paint::Shoes);
  }
  part(kHead, PrimitiveShape::Sphere, {0.0f, hc - 0.04f, front}, {0.06f, 0.08f, 0.07f}, Paint::Skin);
  part(kHead, PrimitiveShape::Box, {0.0f, hc - 0.11f, front - 0.03f}, {0.1f, 0.018f, 0.03f}, Paint::EyeDark);
}

// The last shift brings the grip, 0.3 below the racket's origin, to the centre of the fist.
glm::mat4 FigureRig::RacketInHand(const Skeleton& s) {
  // Gripped in the fist, the head 40° up from the line of the forearm, the face square to a swing about the shoulder.
  return s.joints[kHand] * T(0.0f, -0.03f, 0.0f) * Rx(140.0f) * T(0.0f, 0.3f, 0.0f);
}

float FigureRig::IdlePhase(const engine::GameObject& figure) {
  // Spread over the cycle from the object's slot, which the game hands out in the same order in
  // every run: neighbours in a row of seats do not breathe in step.
  const uint32_t slot = figure.lifeHandle().slot;
  // The product wraps at 32 bits, and its remainder of 0 to 996 gives a phase of 0 to about 6.27,
  // just under a full turn. Slots 1 and 2 leave 30 and 91, so phases of about 0.19 and 0.57.
  return static_cast<float>((slot * 2654435761u) % 997u) * 0.0063f;
}

FigureRig::Pose FigureRig::Idle(float seconds, float phase) {
  Pose p;
  const float b = 0.5f + 0.5f * std::sin(seconds * 2.2f + phase);
  p.breath = b;
  p.chestLean = 1.5f * b;
  p.headNod = -2.0f + 2.0f * std::sin(seconds * 0.7f + phase);
  // A slow shift of weight from foot to foot.
  const float shift = std::sin(seconds * 0.9f + phase * 2.0f);
  p.chestSide = 2.5f * shift;
  p.headTurn = 6.0f * std::sin(seconds * 0.45f + phase);
  // Only one knee bends at a time, as max cuts off the negative half of each.
  p.legs[0].knee = 6.0f * std::max(0.0f, shift);
  p.legs[1].knee = 6.0f * std::max(0.0f, -shift);
  p.arms[0] = {15.0f, 4.0f * b, 0.0f, 70.0f};
  p.arms[1] = {6.0f, 3.0f * b, 0.0f, 20.0f};
  return p;
}

}  // namespace app::window
