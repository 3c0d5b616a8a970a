/*
 * Sends a list of calls through one memo and checks, after each, the total number of computations
 * and the value returned. The calls share that memo and its counter, so their order matters: a
 * row's count builds on the rows before it. The value is compared with one worked out afresh.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/last_result.h"
#include "engine/core/math.h"

namespace engine {
namespace {

TEST(LastResultTest, ComputesAgainExactlyWhenAnArgumentChangesBitwise) {
  struct Call {
    const char* name;
    Vec3 v;
    float f;
    int computations;  // in all, after this call
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Call> calls = {
      {"the first call computes", {1.0f, 2.0f, 3.0f}, 0.5f, 1},
      {"the same arguments reuse the result", {1.0f, 2.0f, 3.0f}, 0.5f, 1},
      {"one component changed", {1.0f, 2.0f, std::nextafter(3.0f, 4.0f)}, 0.5f, 2},
      {"the other argument changed", {1.0f, 2.0f, std::nextafter(3.0f, 4.0f)}, 0.25f, 3},
      {"back to an earlier call: only the last is kept", {1.0f, 2.0f, 3.0f}, 0.5f, 4},
      {"zero", {0.0f, 2.0f, 3.0f}, 0.5f, 5},
      {"negative zero equals zero but is another argument", {-0.0f, 2.0f, 3.0f}, 0.5f, 6},
      {"not a number", {nan, 2.0f, 3.0f}, 0.5f, 7},
      {"the same not-a-number bits reuse the result", {nan, 2.0f, 3.0f}, 0.5f, 7},
  };
  LastResult<float, Vec3, float> memo;
  int computations = 0;
  auto compute = [&](const Vec3& v, float f) {
    ++computations;
    // Takes only the sign of v.x, which makes a wrongly reused result visible: (0, 2, 3) with 0.5
    // gives 2.5, but -0 gives -2.5. A NaN there still yields a number that can be compared.
    return std::copysign(1.0f, v.x) * (v.y + v.z) * f;
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    const float got = memo.Get(compute, c.v, c.f);
    EXPECT_EQ(computations, c.computations);
    const float fresh = std::copysign(1.0f, c.v.x) * (c.v.y + c.v.z) * c.f;
    EXPECT_EQ(std::signbit(got), std::signbit(fresh));
    EXPECT_EQ(got, fresh) << "the result is the one a fresh computation gives";
  }
}

}  // namespace
}  // namespace engine
