#include "engine/core/random.h"

#include <algorithm>

namespace engine {

void Random::Seed(uint64_t seed) {
  state_ = 0;
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += 0x853c49e6748fea9bULL ^ seed;
  NextU32();
}

uint32_t Random::NextU32() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

int Random::Range(int a, int b) {
  if (b <= a) return a;
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
  // Rejection keeps the draw exactly uniform.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % span;
  uint32_t r;
  do {
    r = NextU32();
  } while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(a) + r % span);
}

float Random::Value() {
  // 24 bits, divided by 2^24 − 1 so that both 0 and 1 can come out.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float a, float b) {
  // Rounding can carry a + (b − a) · v one step past an end (say Range(−83, 66) at v = 1): clamp.
  const float r = a + (b - a) * Value();
  return std::clamp(r, std::min(a, b), std::max(a, b));
}

}  // namespace engine
