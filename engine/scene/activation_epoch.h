#pragma once
// Counters that move whenever what is active may have changed, so that answers derived from the
// object tree can be cached and re-derived only after a change. Main thread only.
//
// hierarchy moves on every change of an active flag or a parent; starts moves on those and on
// every change of a component's enabled flag. These are the only places they are incremented.

#include <cstdint>

namespace engine {

struct ActivationEpoch {
  static inline uint64_t hierarchy = 1;
  static inline uint64_t starts = 1;

  static void HierarchyChanged() {
    ++hierarchy;
    ++starts;
  }
  static void EnabledChanged() { ++starts; }
};

}  // namespace engine
