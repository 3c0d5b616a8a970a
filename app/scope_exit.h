#pragma once
// ScopeExit: runs an action once when the scope that holds it ends, however it ends, unless it was
// run early (Run) or dismissed. What a set-up must undo is written beside the set-up it undoes.

#include <utility>

namespace app {

template <class Fn>
class ScopeExit {
 public:
  explicit ScopeExit(Fn action) : action_(std::move(action)) {}
  ~ScopeExit() { Run(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

  // Runs the action now, at most once.
  void Run() {
    if (armed_) {
      armed_ = false;
      action_();
    }
  }
  void Dismiss() { armed_ = false; }

 private:
  Fn action_;
  bool armed_ = true;
};

}  // namespace app
