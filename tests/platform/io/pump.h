#pragma once
// Drains a main-thread queue until a condition holds or a time runs out (the test's "frames").

#include <chrono>
#include <functional>
#include <thread>

#include "platform/main_thread_queue.h"

namespace iotest {

inline bool PumpUntil(platform::MainThreadQueue& queue, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    queue.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline void PumpFor(platform::MainThreadQueue& queue, std::chrono::milliseconds time) {
  PumpUntil(queue, [] { return false; }, time);
}

}  // namespace iotest
