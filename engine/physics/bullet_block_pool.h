#pragma once
// The heap behind Bullet's own allocations, installed once per process before the first physics
// world is made. Bullet makes and drops small blocks in every step (nodes of its broadphase trees
// as bodies move between them); those come back from free lists kept here instead of the heap, so
// that a steady step allocates nothing. Blocks over 1 KiB, and any block made before the pool
// was installed, go to and come from the heap as before. Pooled memory is never given back: the
// pool holds at most what Bullet held at its busiest. Safe from any thread.

#include <cstdint>

namespace engine {

class BulletBlockPool {
 public:
  // Installs the pool as Bullet's allocator; later calls do nothing. Always true.
  static bool Install();
  // How many blocks the pool itself has taken from the heap (slabs and large blocks) since the
  // process began.
  static uint64_t heapAllocations();
};

}  // namespace engine
