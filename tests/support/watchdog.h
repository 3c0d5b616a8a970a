#pragma once
// A deadline for one test whose fault would be an endless loop: if the scope is still alive when
// the time is up, the process says which test overran and ends with a failure at once, instead of
// waiting out the runner's long timeout.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace testsupport {

class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "a test";
    thread_ = std::thread([this, limit, name = std::move(name)] {
      std::unique_lock lock(mutex_);
      if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
      std::fprintf(stderr, "%s still running after %lld s: stopped as a failure\n", name.c_str(),
                   static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::_Exit(1);
    });
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace testsupport
