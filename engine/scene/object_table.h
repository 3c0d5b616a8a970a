#pragma once
// Slot and generation table behind Ref<T>. Main thread only.
//
// Every live GameObject and Component holds one slot; releasing a slot bumps its generation, so a
// handle taken earlier no longer matches and reads as absent, even when the slot is reused.

#include <cstdint>
#include <vector>

namespace engine {

struct LifeHandle {
  uint32_t slot = 0;
  uint32_t generation = 0;
};

class ObjectTable {
 public:
  static LifeHandle Acquire();
  static void Release(LifeHandle handle);
  static bool Alive(LifeHandle handle) {
    return handle.slot < generations_.size() && generations_[handle.slot] == handle.generation;
  }

 private:
  // Slot 0 is never handed out, so a default LifeHandle never reads as alive.
  static inline std::vector<uint32_t> generations_{1u};
  static inline std::vector<uint32_t> freeSlots_;
};

}  // namespace engine
