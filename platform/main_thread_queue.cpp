/*
 * Holds posted actions in a vector under a mutex, with hasWork_ mirroring whether it is non-empty
 * so that Drain can skip the lock. DrainPending swaps the vector out and runs it unlocked, which
 * lets actions post again without deadlock. WaitForWork sleeps on posted_ and announces itself
 * through waiting_.
 */
#include "platform/main_thread_queue.h"

#include <exception>
#include <string>

#include "engine/core/console.h"
#include "engine/core/process_state.h"

namespace platform {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("MainThreadQueue", 1, [] { MainThreadQueue::ResetForTests(); });
}  // namespace

MainThreadQueue::MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

void MainThreadQueue::Post(Action action) {
  if (!action) return;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(action));
    hasWork_.store(true, std::memory_order_release);
  }
  // No wakeup is lost: the waiter sets waiting_ under the mutex before testing pending_, so either
  // it sees this action or this thread, locking later, sees the flag.
  if (waiting_.load(std::memory_order_acquire)) posted_.notify_one();
}

size_t MainThreadQueue::DrainUntilEmpty(std::chrono::steady_clock::duration budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  size_t total = 0;
  while (const size_t ran = Drain()) {
    total += ran;
    // The budget is checked between passes only: the first pass runs even with a budget of zero,
    // and a long pass is never cut short.
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return total;
}

bool MainThreadQueue::WaitForWork(std::chrono::steady_clock::duration timeout) {
  if (hasWork_.load(std::memory_order_acquire)) return true;
  std::unique_lock lock(mutex_);
  waiting_.store(true, std::memory_order_release);
  const bool work = posted_.wait_for(lock, timeout, [this] { return !pending_.empty(); });
  waiting_.store(false, std::memory_order_relaxed);
  return work;
}

void MainThreadQueue::RunOnMain(Action action) {
  if (!action) return;
  // On the main thread the action overtakes those already queued.
  if (IsMainThread())
    action();
  else
    Post(std::move(action));
}

size_t MainThreadQueue::DrainPending() {
  std::vector<Action> batch;
  {
    std::lock_guard lock(mutex_);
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
  // Actions that threw are counted too.
  return batch.size();
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

void MainThreadQueue::Clear() {
  // Declared outside the lock's scope, so the actions are destroyed after the mutex is released; a
  // destructor of something they captured may then post.
  std::vector<Action> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(pending_);
    hasWork_.store(false, std::memory_order_relaxed);
  }
}

MainThreadQueue& MainThreadQueue::Instance() {
  static MainThreadQueue* queue = new MainThreadQueue();
  return *queue;
}

void MainThreadQueue::ResetForTests() {
  Instance().Clear();
  Instance().BindToCurrentThread();
}

}  // namespace platform
