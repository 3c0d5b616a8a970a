#pragma once
// A component that runs a given function in every Update: lets a test script what happens inside
// a frame, at the point of the frame where Updates run.

#include <functional>
#include <utility>

#include "engine/scene/component.h"

namespace enginetest {

class OnUpdate final : public engine::Component {
 public:
  explicit OnUpdate(std::function<void()> f) : f_(std::move(f)) {}
  void Update() override {
    if (f_) f_();
  }

 private:
  std::function<void()> f_;
};

}  // namespace enginetest
