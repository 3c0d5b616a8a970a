/*
 * Collects actions under a mutex and runs them in batches on the main thread. hasWork_ changes
 * only while the mutex is held, so it stays in step with pending_ and lets Drain() skip the lock
 * when nothing waits.
 */
#include "platform/main_thread_queue.h"

#include <exception>
#include <string>

#include "engine/core/console.h"

namespace platform {

MainThreadQueue::MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

void MainThreadQueue::Post(Action action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(action));
  hasWork_.store(true, std::memory_order_release);
}

void MainThreadQueue::RunOnMain(Action action) {
  if (!action) return;
  // On the main thread the action runs ahead of those already posted.
  if (IsMainThread())
    action();
  else
    Post(std::move(action));
}

size_t MainThreadQueue::DrainPending() {
  std::vector<Action> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping the batch out lets actions run without the lock, so they can call Post() without
    // deadlocking.
    batch.swap(pending_);
    hasWork_.store(false, std::memory_order_relaxed);
  }
  for (Action& action : batch) {
    try {
      action();
    } catch (const std::exception& e) {
      engine::Console::Error(std::string("main-thread action failed: ") + e.what());
    } catch (...) {
      engine::Console::Error("main-thread action failed with an unknown exception");
    }
  }
  return batch.size();
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

void MainThreadQueue::Clear() {
  // Declared outside the locked block so that the actions, and whatever they captured, are
  // destroyed after the mutex is released.
  std::vector<Action> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(pending_);
    hasWork_.store(false, std::memory_order_relaxed);
  }
}

MainThreadQueue& MainThreadQueue::Main() {
  static MainThreadQueue* queue = new MainThreadQueue();
  return *queue;
}

void MainThreadQueue::ResetMain() {
  Main().Clear();
  Main().BindToCurrentThread();
}

}  // namespace platform
