#pragma once
// Frames of sequences (coroutine frames), kept for reuse once their sequence has ended, so that
// starting a sequence in the middle of play allocates nothing once as many sequences of that size
// have run at the same time before. Sizes are rounded up to 64 bytes; frames over 2 KiB come from
// the heap as usual. Each size starts with a few frames kept and room to keep more, so that the
// first sequences of a size started in the middle of play allocate nothing either. Main thread
// only, as every sequence is.

#include <array>
#include <cstddef>
#include <new>
#include <vector>

namespace engine {

class SequenceFramePool {
 public:
  static void* Allocate(std::size_t size) {
    const std::size_t bucket = Bucket(size);
    if (bucket >= kBuckets) return ::operator new(size);
    auto& free = Free()[bucket];
    if (free.empty()) return ::operator new((bucket + 1) * kGrain);
    void* frame = free.back();
    free.pop_back();
    return frame;
  }
  static void Release(void* frame, std::size_t size) noexcept {
    const std::size_t bucket = Bucket(size);
    if (bucket >= kBuckets) {
      ::operator delete(frame);
      return;
    }
    auto& free = Free()[bucket];
    try {
      free.push_back(frame);
    } catch (...) {
      ::operator delete(frame);  // no room to keep it: give it back
    }
  }

 private:
  static constexpr std::size_t kGrain = 64;
  static constexpr std::size_t kBuckets = 32;  // up to 2 KiB
  static constexpr std::size_t kPrimed = 4;     // frames each size starts with (132 KiB in all)
  static constexpr std::size_t kRoom = 16;      // frames each size can keep before its list grows
  static std::size_t Bucket(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }
  // Never destroyed: frames may be released during static destruction (a scene torn down at exit).
  static std::array<std::vector<void*>, kBuckets>& Free() {
    static auto* free = [] {
      auto* lists = new std::array<std::vector<void*>, kBuckets>();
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
