#pragma once
// The main thread's continuation queue for the framework's asynchronous work.
//
// Post() may be called from any thread. Update() runs on the main thread (at the start of each
// frame's forwarding) and runs actions until the queue is empty, including actions posted while
// it drains: a continuation that posts its own continuation finishes in the same frame. This is
// unlike MainThreadQueue::Drain, which runs only what was posted before it began. Actions run in
// posting order; an action that throws is logged and the rest still run.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace platform {

class OneThreadSynchronizationContext {
 public:
  static OneThreadSynchronizationContext& Instance();

  void Post(std::function<void(void*)> callback, void* state);
  // Returns how many actions ran.
  size_t Update();
  size_t pending() const;

  // Drops every pending action (tests).
  static void ResetForTests();

 private:
  OneThreadSynchronizationContext() = default;

  mutable std::mutex mutex_;
  std::deque<std::pair<std::function<void(void*)>, void*>> queue_;
  std::atomic<size_t> queued_{0};  // queue_.size(), set under the lock
};

}  // namespace platform
