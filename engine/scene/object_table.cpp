#include "engine/scene/object_table.h"

namespace engine {

LifeHandle ObjectTable::Acquire() {
  auto& gens = generations_;
  auto& free = freeSlots_;
  if (!free.empty()) {
    const uint32_t slot = free.back();
    free.pop_back();
    return {slot, gens[slot]};
  }
  gens.push_back(1u);
  return {static_cast<uint32_t>(gens.size() - 1), 1u};
}

void ObjectTable::Release(LifeHandle handle) {
  auto& gens = generations_;
  if (!Alive(handle)) return;
  // Generation 0 is skipped so that a default handle stays dead after wrap-around.
  uint32_t next = handle.generation + 1;
  if (next == 0) next = 1;
  gens[handle.slot] = next;
  freeSlots_.push_back(handle.slot);
}

}  // namespace engine
