#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/math.h"

namespace engine {
namespace {

bool SameBits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof(Quat)) == 0; }

// The turn reads only the pitch and roll of the current rotation; it must give exactly what the
// slerp toward the full Euler round trip gives, gimbal cases included.
TEST(TurnTowardYawTest, MatchesTheSlerpTowardTheEulerRoundTripBitForBit) {
  const std::vector<Quat> rotations = {
      Quat(1.0f, 0.0f, 0.0f, 0.0f),
      Euler(0.0f, 180.0f, 0.0f),
      Euler(0.0f, -90.0f, 0.0f),
      Euler(3.0f, 91.0f, -2.0f),
      Euler(90.0f, 30.0f, 0.0f),    // straight down: no roll
      Euler(-90.0f, 200.0f, 0.0f),  // straight up
      Euler(89.99f, 10.0f, 5.0f),
      glm::normalize(Quat(0.3f, -0.2f, 0.9f, 0.1f)),
      Quat(0.0f, 0.0f, 1.0f, 0.0f),
  };
  for (const Quat& q : rotations)
    for (float yaw : {-90.0f, 0.0f, 91.0f, 180.0f})
      for (float t : {0.0f, 1.0f / 6.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "q " << q.w << " " << q.x << " " << q.y << " " << q.z << ", yaw " << yaw << ", t " << t);
        const Vec3 e = EulerAngles(q);
        EXPECT_TRUE(SameBits(TurnTowardYaw(q, yaw, t), Slerp(q, Euler(e.x, yaw, e.z), t)));
      }
}

}  // namespace
}  // namespace engine
