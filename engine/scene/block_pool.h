#pragma once
// Blocks of memory kept for reuse once freed, for objects of a few sizes that are made and dropped
// in numbers: sizes are rounded up to kGrain bytes, and a freed block waits on the list of its
// size for the next object of that size, rather than going back to the heap. Blocks over
// kGrain × kBuckets bytes come from the heap as usual. Each size starts with kPrimed blocks kept
// and room for kRoom, so that the first objects of a size made in the middle of play allocate
// nothing either. What the lists hold is bounded by the most blocks of each size alive at once and
// is never given back. Under the address sanitizer every block comes from the heap, so that a use
// after release is still caught. Each Tag has lists of its own. Main thread only.

#include <array>
#include <cstddef>
#include <new>
#include <vector>

namespace engine {

template <class Tag, std::size_t kGrain, std::size_t kBuckets, std::size_t kPrimed, std::size_t kRoom>
class BlockPool {
 public:
  static void* Allocate(std::size_t size) {
    const std::size_t bucket = Bucket(size);
    if (!kPooled || bucket >= kBuckets) return ::operator new(size);
    auto& free = Free()[bucket];
    if (free.empty()) return ::operator new((bucket + 1) * kGrain);
    void* block = free.back();
    free.pop_back();
    return block;
  }
  // False under the address sanitizer: every block then comes from the heap.
  static constexpr bool pooled() { return kPooled; }
  // size: what was asked of Allocate for this block.
  static void Release(void* block, std::size_t size) noexcept {
    const std::size_t bucket = Bucket(size);
    if (!kPooled || bucket >= kBuckets) {
      ::operator delete(block);
      return;
    }
    auto& free = Free()[bucket];
    try {
      free.push_back(block);
    } catch (...) {
      ::operator delete(block);  // no room to keep it: give it back
    }
  }

 private:
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  static constexpr bool kPooled = false;
#else
  static constexpr bool kPooled = true;
#endif
#else
  static constexpr bool kPooled = true;
#endif
  static std::size_t Bucket(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }
  // Never destroyed: blocks may be released during static destruction (a scene torn down at exit).
  static std::array<std::vector<void*>, kBuckets>& Free() {
    static auto* free = [] {
      auto* lists = new std::array<std::vector<void*>, kBuckets>();
      if (kPooled)
        for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
          (*lists)[bucket].reserve(kRoom);
          for (std::size_t i = 0; i < kPrimed; ++i) (*lists)[bucket].push_back(::operator new((bucket + 1) * kGrain));
        }
      return lists;
    }();
    return *free;
  }
};

}  // namespace engine
