#include "engine/scene/object_table.h"

namespace engine {

std::vector<uint32_t>& ObjectTable::Generations() {
  // Slot 0 is never handed out, so a default LifeHandle never reads as alive.
  static std::vector<uint32_t> generations{1u};
  return generations;
}

std::vector<uint32_t>& ObjectTable::FreeSlots() {
  static std::vector<uint32_t> free;
  return free;
}

LifeHandle ObjectTable::Acquire() {
  auto& gens = Generations();
  auto& free = FreeSlots();
  if (!free.empty()) {
    const uint32_t slot = free.back();
    free.pop_back();
    return {slot, gens[slot]};
  }
  gens.push_back(1u);
  return {static_cast<uint32_t>(gens.size() - 1), 1u};
}

void ObjectTable::Release(LifeHandle handle) {
  auto& gens = Generations();
  if (!Alive(handle)) return;
  // Generation 0 is skipped so that a default handle stays dead after wrap-around.
  uint32_t next = handle.generation + 1;
  if (next == 0) next = 1;
  gens[handle.slot] = next;
  FreeSlots().push_back(handle.slot);
}

}  // namespace engine
