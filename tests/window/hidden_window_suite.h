#pragma once
// A hidden 540 × 960 window shared by the tests of one suite: opened before its first test, closed
// after its last. Without a display the tests skip (ctest runs each window test on a virtual display of its own).
// A suite derives with itself as the argument, so each suite has a window of its own; a SetUp of
// its own calls HiddenWindowSuite::SetUp() first and returns when that skipped or failed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/window/game_window.h"

namespace windowtest {

constexpr int kWidth = 540, kHeight = 960;

inline bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

template <class Suite>
class HiddenWindowSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveDisplay()) return;
    window_ = new app::window::GameWindow;
    if (!window_->Open(kWidth, kHeight, true, error_)) {
      delete window_;
      window_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no display; ctest runs this suite on a virtual display";
    ASSERT_NE(window_, nullptr) << error_;
  }
  // The window's SetUp ended the test (skipped, or no window could be opened).
  bool Ended() const { return IsSkipped() || HasFatalFailure(); }

  inline static app::window::GameWindow* window_ = nullptr;
  inline static std::string error_;
};

}  // namespace windowtest
