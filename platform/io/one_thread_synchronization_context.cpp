/*
 * Collects callbacks from any thread in one mutex-guarded deque and runs them in order on the
 * thread that calls Update. An atomic copy of the queue's length, stored under the same lock after
 * each change, lets an idle Update return without locking.
 */
#include "platform/io/one_thread_synchronization_context.h"

#include <exception>
#include <string>

#include "engine/core/console.h"
#include "engine/core/process_state.h"

namespace platform {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("OneThreadSynchronizationContext", 1,
                                   [] { OneThreadSynchronizationContext::ResetForTests(); });
}  // namespace

OneThreadSynchronizationContext& OneThreadSynchronizationContext::Instance() {
  // Never destroyed: a worker may post during exit.
  static auto* instance = new OneThreadSynchronizationContext();
  return *instance;
}

void OneThreadSynchronizationContext::Post(std::function<void(void*)> callback, void* state) {
  // An empty std::function would throw when Update called it.
  if (!callback) return;
  std::lock_guard lock(mutex_);
  queue_.emplace_back(std::move(callback), state);
  queued_.store(queue_.size(), std::memory_order_release);
}

size_t OneThreadSynchronizationContext::Update() {
  // Most frames find nothing queued, which is seen without the lock.
  if (queued_.load(std::memory_order_acquire) == 0) return 0;
  size_t ran = 0;
  while (true) {
    std::pair<std::function<void(void*)>, void*> item;
    {
      // The lock covers only the removal: a callback may call Post, which takes this same
      // non-recursive mutex.
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      item = std::move(queue_.front());
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_release);
    }
    // Counted before the call, so an action that throws is included.
    ++ran;
    try {
      item.first(item.second);
    } catch (const std::exception& e) {
      engine::Console::Error(std::string("continuation failed: ") + e.what());
    } catch (...) {
      engine::Console::Error("continuation failed with an unknown exception");
    }
  }
  return ran;
}

size_t OneThreadSynchronizationContext::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void OneThreadSynchronizationContext::ResetForTests() {
  auto& self = Instance();
  // Declared before the lock and so destroyed after its release: a destructor of something a
  // callback captured can then call Post without deadlock.
  std::deque<std::pair<std::function<void(void*)>, void*>> dropped;
  std::lock_guard lock(self.mutex_);
  dropped.swap(self.queue_);
  self.queued_.store(0, std::memory_order_release);
}

}  // namespace platform
