#pragma once
// TestDeadline: a test that would hang when the check it tests is broken ends the test program with
// a failure message once its deadline passes, so a broken check fails in seconds instead of at the
// suite's timeout. Header-only.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class TestDeadline {
 public:
  TestDeadline(std::chrono::milliseconds limit, std::string what)
      : watcher_([this, limit, what = std::move(what)] {
          std::unique_lock lock(mutex_);
          if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
          std::fprintf(stderr, "FAILED: %s did not end within %lld ms\n", what.c_str(),
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::_Exit(1);
        }) {}
  ~TestDeadline() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    watcher_.join();
  }
  TestDeadline(const TestDeadline&) = delete;
  TestDeadline& operator=(const TestDeadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread watcher_;  // last: starts once the state above exists
};

}  // namespace testsupport
