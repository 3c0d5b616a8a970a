#pragma once
// Vector, rotation and colour types of the engine, and the few helpers the game needs on them.
// Angles at this interface are degrees; Euler angles apply roll (z), then pitch (x), then yaw (y).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

// Colour as red, green, blue, alpha floats in [0, 1].
using Color = glm::vec4;

inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

Quat Euler(float pitchDeg, float yawDeg, float rollDeg);
inline Quat Euler(const Vec3& deg) { return Euler(deg.x, deg.y, deg.z); }

// The Euler angles of a rotation, each in [0, 360).
Vec3 EulerAngles(const Quat& q);
// The pitch (x) and roll (y) of EulerAngles(q), bit for bit.
Vec2 PitchAndRoll(const Quat& q);

// A rotation whose forward axis (+z) points along forward, with up as close to up as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);

// Spherical interpolation; t is clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);

// current turned by the fraction t toward the heading yawDeg, its pitch and roll kept: the Slerp
// toward Euler(pitch, yawDeg, roll) of current's EulerAngles, bit for bit.
Quat TurnTowardYaw(const Quat& current, float yawDeg, float t);

// Moves current toward target by at most maxDelta, never past it.
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);

// Critically damped spring toward target; velocity is the carried state.
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime);

// The signed angle difference a − b wrapped to (−180, 180].
float DeltaAngle(float a, float b);

}  // namespace engine
