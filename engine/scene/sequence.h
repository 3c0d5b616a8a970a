#pragma once
// Timed sequences as C++20 coroutines.
//
//   Sequence Blink(Light& l) { l.on = true; co_await Wait(0.3); l.on = false; }
//
// A Sequence does nothing until it is started with SequenceScheduler::Start (or
// Component::StartSequence): the start runs it at once, inside that call, up to its first wait.
// Each later step runs in the first frame after its wait has elapsed in game time; Wait(0) and
// NextFrame() resume on the next frame. A sequence dies with its owner object: its frame (and
// with it every local) is destroyed and nothing after the pending wait runs.

#include <coroutine>
#include <exception>
#include <utility>

#include "engine/scene/sequence_frame_pool.h"

namespace engine {

class Sequence {
 public:
  struct promise_type {
    // Game seconds asked for by the pending wait (0: the next frame). The scheduler turns it into
    // a due time as soon as the step that awaits has returned control to it.
    double wait = 0.0;

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    static void* operator new(std::size_t size) { return SequenceFramePool::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { SequenceFramePool::Release(frame, size); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  // Hands the coroutine to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Sequence(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_{};
};

// Awaitable: suspends the sequence for `seconds` of game time (0: until the next frame).
struct WaitAwaiter {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept { h.promise().wait = seconds; }
  void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(double seconds) { return WaitAwaiter{seconds}; }
inline WaitAwaiter NextFrame() { return WaitAwaiter{0.0}; }

}  // namespace engine
