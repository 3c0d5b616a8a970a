#pragma once
// The one shared random generator (PCG32). Deterministic for a seed on every platform: the ranges
// are mapped by this class, not by the standard library's distributions.

#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }

  void Seed(uint64_t seed);

  // Uniform over a … b − 1; a when b <= a.
  int Range(int a, int b);
  // Uniform over [a, b], both ends included.
  float Range(float a, float b);
  // Uniform in [0, 1].
  float Value();

  uint32_t NextU32();
  // The generator's position in its sequence: two generators that drew alike hold the same one.
  uint64_t state() const { return state_ ^ inc_; }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace engine
