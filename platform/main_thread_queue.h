#pragma once
// Actions handed to the main thread from any thread.
//
// Post() may be called from every thread. Drain() runs on the main thread and runs only the actions
// that were posted before it began: an action that posts another (a retry) waits for the next
// Drain(). DrainUntilEmpty() drains again while actions keep arriving, within a time budget, so
// that answers arriving during a frame are taken in that frame and still no chain of posts can
// hold it. Actions run in the order they were posted. An empty Drain() reads one atomic flag and
// takes no lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class MainThreadQueue {
 public:
  using Action = std::function<void()>;

  // The constructing thread is the main thread until BindToCurrentThread() says otherwise.
  MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread. An empty action is dropped.
  void Post(Action action);
  // Runs the action at once when called on the main thread, else posts it.
  void RunOnMain(Action action);
  // Main thread. Returns how many actions ran. An action that throws is logged on the error
  // channel and the rest still run.
  size_t Drain() { return hasWork_.load(std::memory_order_acquire) ? DrainPending() : 0; }

  // Main thread. Drains until a drain finds nothing or `budget` has passed; returns how many ran.
  size_t DrainUntilEmpty(std::chrono::steady_clock::duration budget = std::chrono::milliseconds(4));
  // Main thread. Returns at once when an action is pending, else when one is posted or `timeout`
  // has passed; true when an action is pending.
  bool WaitForWork(std::chrono::steady_clock::duration timeout);

  bool IsMainThread() const { return mainThread_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
  void BindToCurrentThread() { mainThread_.store(std::this_thread::get_id(), std::memory_order_relaxed); }
  size_t pending() const;
  // Drops every pending action unrun.
  void Clear();

  // The process-wide queue: created on first use, never destroyed, so that a worker thread may
  // post to it at any moment of the process, even during exit.
  static MainThreadQueue& Instance();
  // Clears the process-wide queue and makes the calling thread its main thread (tests).
  static void ResetForTests();

 private:
  size_t DrainPending();

  mutable std::mutex mutex_;
  std::condition_variable posted_;
  // A thread is in WaitForWork(): only then does Post() pay for a notification.
  std::atomic<bool> waiting_{false};
  std::vector<Action> pending_;
  std::atomic<bool> hasWork_{false};
  std::atomic<std::thread::id> mainThread_;
};

}  // namespace platform
