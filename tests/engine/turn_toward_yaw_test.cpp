#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/core/turn_memo.h"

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

// Angles of zero (of either sign) skip the library's trigonometry; the bits must be the library's.
TEST(TurnTowardYawTest, ZeroAnglesGiveTheLibraryBits) {
  auto libraryEuler = [](float p, float y, float r) {
    return glm::angleAxis(glm::radians(y), kUp) * glm::angleAxis(glm::radians(p), kRight) *
           glm::angleAxis(glm::radians(r), kForward);
  };
  for (float p : {0.0f, -0.0f, 12.5f})
    for (float y : {0.0f, -0.0f, -90.0f, 91.0f, 180.0f})
      for (float r : {0.0f, -0.0f, -3.0f}) {
        SCOPED_TRACE(testing::Message() << "p " << p << " y " << y << " r " << r << " signs " << std::signbit(p)
                                        << std::signbit(y) << std::signbit(r));
        EXPECT_TRUE(SameBits(Euler(p, y, r), libraryEuler(p, y, r)));
      }
  // A rotation about the vertical whose x and z are zeros of either sign, as slerps leave them.
  for (float x : {0.0f, -0.0f})
    for (float z : {0.0f, -0.0f})
      for (float w : {1.0f, 0.7071068f, -0.3f}) {
        const Quat q = glm::normalize(Quat(w, x, 0.6f, z));
        const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
        const float pitch = glm::degrees(std::asin(std::clamp(-m[2][1], -1.0f, 1.0f)));
        const float roll = glm::degrees(std::atan2(m[0][1], m[1][1]));
        const Vec2 pr = PitchAndRoll(q);
        EXPECT_EQ(std::signbit(pr.x), std::signbit(pitch));
        EXPECT_EQ(std::signbit(pr.y), std::signbit(roll));
        EXPECT_EQ(pr.x, pitch < 0.0f ? pitch + 360.0f : pitch);
        EXPECT_EQ(pr.y, roll < 0.0f ? roll + 360.0f : roll);
      }
}

// A caller's memo hands back what a fresh turn gives, over a run of turns that reach the heading,
// change it and start from tilted rotations.
TEST(TurnTowardYawTest, MemoGivesTheFreshTurnBitForBit) {
  TurnMemo memo;
  for (const Quat& start : {Quat(1.0f, 0.0f, 0.0f, 0.0f), Euler(3.0f, 91.0f, -2.0f)}) {
    Quat q = start;
    for (int frame = 0; frame < 120; ++frame) {
      const float yaw = frame < 50 ? -90.0f : (frame < 90 ? 91.0f : 180.0f);
      const float t = frame % 7 == 0 ? 0.0f : 1.0f / 6.0f;
      const Quat fresh = TurnTowardYaw(q, yaw, t);
      ASSERT_TRUE(SameBits(memo.Turn(q, yaw, t), fresh)) << "frame " << frame;
      ASSERT_TRUE(SameBits(memo.Turn(q, yaw, t), fresh)) << "frame " << frame << ", asked again";
      q = fresh;
    }
  }
}

}  // namespace
}  // namespace engine
