#include "engine/physics/bullet_block_pool.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

namespace {

constexpr std::size_t kGrain = 16;           // block sizes are multiples of this
constexpr std::size_t kClasses = 64;         // up to 1 KiB
constexpr std::size_t kSlabBytes = 16384;    // blocks of one size are carved from slabs this big

struct FreeBlock {
  FreeBlock* next;
};

// A run of blocks of one size class, as taken from the heap.
struct Slab {
  char* begin;
  char* end;
  std::size_t sizeClass;
};

struct Pool {
  std::mutex mutex;
  std::array<FreeBlock*, kClasses> free{};
  std::vector<Slab> slabs;  // ordered by address, so that a block finds its slab by search
  std::atomic<uint64_t> heapAllocations{0};
};

// Never destroyed: Bullet may free blocks while statics are torn down.
Pool& ThePool() {
  static Pool* pool = new Pool();
  return *pool;
}

// Carves a fresh slab into free blocks of the class. False when the heap is out of memory.
bool Refill(Pool& pool, std::size_t sizeClass) {
  const std::size_t blockBytes = (sizeClass + 1) * kGrain;
  auto* begin = static_cast<char*>(std::malloc(kSlabBytes));
  if (!begin) return false;
  pool.heapAllocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t blocks = kSlabBytes / blockBytes;
  char* end = begin + blocks * blockBytes;
  const Slab slab{begin, end, sizeClass};
  const auto at = std::upper_bound(pool.slabs.begin(), pool.slabs.end(), begin,
                                   [](const char* p, const Slab& s) { return std::less<const char*>()(p, s.begin); });
  pool.slabs.insert(at, slab);
  for (std::size_t i = blocks; i-- > 0;) {
    auto* block = reinterpret_cast<FreeBlock*>(begin + i * blockBytes);
    block->next = pool.free[sizeClass];
    pool.free[sizeClass] = block;
  }
  return true;
}

void* Allocate(std::size_t size) {
  Pool& pool = ThePool();
  const std::size_t sizeClass = size == 0 ? 0 : (size - 1) / kGrain;
  if (sizeClass >= kClasses) {
    pool.heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
  }
  std::lock_guard lock(pool.mutex);
  if (!pool.free[sizeClass] && !Refill(pool, sizeClass)) return nullptr;
  FreeBlock* block = pool.free[sizeClass];
  pool.free[sizeClass] = block->next;
  return block;
}

void Release(void* memory) {
  if (!memory) return;
  Pool& pool = ThePool();
  auto* p = static_cast<char*>(memory);
  {
    std::lock_guard lock(pool.mutex);
    auto at = std::upper_bound(pool.slabs.begin(), pool.slabs.end(), p,
                               [](const char* q, const Slab& s) { return std::less<const char*>()(q, s.begin); });
    if (at != pool.slabs.begin()) {
      const Slab& slab = *--at;
      if (std::less<const char*>()(p, slab.end)) {
        auto* block = reinterpret_cast<FreeBlock*>(p);
        block->next = pool.free[slab.sizeClass];
        pool.free[slab.sizeClass] = block;
        return;
      }
    }
  }
  std::free(memory);  // a large block, or one from before the pool
}

}  // namespace

bool BulletBlockPool::Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    ThePool();
    btAlignedAllocSetCustom(Allocate, Release);
  });
  return true;
}

uint64_t BulletBlockPool::heapAllocations() { return ThePool().heapAllocations.load(std::memory_order_relaxed); }

}  // namespace engine
