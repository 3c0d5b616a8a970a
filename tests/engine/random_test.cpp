/*
 * Checks the random generator's integer and float ranges and its repeatability. All draws come
 * from fixed seeds, so each run sees the same numbers and the thresholds on counts give the same
 * verdict every time. Chance draws would rarely meet the exact ends of a float range, so those are
 * reached through two seeds picked for their first draw.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"

namespace engine {
namespace {

// Seeds whose first Value() is exactly 1 and exactly 0, found by search: they put the float
// ranges on their ends.
constexpr uint64_t kSeedFirstDrawOne = 4201671;
constexpr uint64_t kSeedFirstDrawZero = 12242825;

TEST(RandomTest, IntRangeCoversAToBMinusOneOnly) {
  struct Case {
    int a, b;
  };
  const std::vector<Case> cases = {{0, 3}, {-2, 2}, {5, 6}, {-10, -7}, {0, 100}};
  Random random(42);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Range(" << c.a << ", " << c.b << ")");
    std::map<int, int> seen;
    // The number of draws grows with the width, so each value is expected about 200 times: {0, 3}
    // makes 600 draws, and the check below accepts counts above 100.
    const int draws = 200 * (c.b - c.a);
    for (int i = 0; i < draws; ++i) ++seen[random.Range(c.a, c.b)];
    ASSERT_EQ(seen.size(), static_cast<size_t>(c.b - c.a)) << "every value of a … b − 1 comes out";
    EXPECT_EQ(seen.begin()->first, c.a);
    EXPECT_EQ(seen.rbegin()->first, c.b - 1);
    for (const auto& [value, count] : seen) EXPECT_GT(count, 200 / 2) << value << " is drawn about as often as the others";
  }
}

TEST(RandomTest, IntRangeEdges) {
  Random random(7);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(random.Range(4, 4), 4) << "an empty range gives a";
    EXPECT_EQ(random.Range(4, 1), 4);
    // The width here is 2^32 − 1, which does not fit in an int, yet the upper end must stay
    // excluded.
    const int wide = random.Range(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
  }
}

TEST(RandomTest, FloatRangeStaysWithinBothEndsAndReachesThem) {
  struct Case {
    float a, b;
  };
  // Ends where a + (b − a) · 1 rounds past b in float arithmetic.
  const std::vector<Case> cases = {{-82.9911575f, 65.9206696f}, {-53.796917f, 39.9516754f}, {-3.75f, 3.75f},
                                   {0.35f, 1.3f}, {2.0f, -1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Range(" << c.a << ", " << c.b << ")");
    const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    // Made anew for each case, because only the first draw of this seed is known to be 1.
    Random top(kSeedFirstDrawOne);
    EXPECT_EQ(top.Range(c.a, c.b), c.b) << "v = 1 gives b itself";
    Random bottom(kSeedFirstDrawZero);
    EXPECT_EQ(bottom.Range(c.a, c.b), c.a) << "v = 0 gives a itself";
    Random random(99);
    for (int i = 0; i < 20000; ++i) {
      const float r = random.Range(c.a, c.b);
      ASSERT_GE(r, lo);
      ASSERT_LE(r, hi);
    }
  }
  Random value(kSeedFirstDrawOne);
  EXPECT_EQ(value.Value(), 1.0f);
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
  Random a(2024), b(2024), other(2025);
  int differences = 0;
  for (int i = 0; i < 1000; ++i) {
    const int x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    EXPECT_EQ(a.Range(-1.0f, 1.0f), b.Range(-1.0f, 1.0f));
    if (x != other.Range(0, 1000)) ++differences;
    // The result is dropped; the call keeps other on the same pattern of calls as a and b.
    other.Range(-1.0f, 1.0f);
  }
  // Unrelated draws from 1000 values agree about once in 1000, so roughly 999 differences are
  // expected.
  EXPECT_GT(differences, 900) << "another seed, another sequence";
  // Seeding again starts the sequence over.
  Random replay(1);
  const uint32_t first = replay.NextU32();
  replay.NextU32();
  replay.Seed(1);
  EXPECT_EQ(replay.NextU32(), first);
}

}  // namespace
}  // namespace engine
