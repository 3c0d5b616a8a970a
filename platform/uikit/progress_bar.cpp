/*
 * Holds a bar's value inside its range and moves it there at once or over Tick time. TweenValue
 * records start, target and duration; Tick interpolates between them until the duration is used
 * up. The completion runs last, when the state is already settled.
 */
#include "platform/uikit/progress_bar.h"

#include <algorithm>

namespace platform::uikit {

std::shared_ptr<Element> ProgressBar::Clone() const {
  auto copy = std::shared_ptr<ProgressBar>(new ProgressBar(*this));
  copy->tweening_ = false;
  copy->done_ = nullptr;
  return copy;
}

double ProgressBar::Clamp(double v) const { return std::clamp(v, min_, max_); }

bool ProgressBar::SetRange(double min, double max) {
  // Negated so that a NaN bound is refused too.
  if (!(max > min)) return false;
  min_ = min;
  max_ = max;
  value_ = Clamp(value_);
  return true;
}

void ProgressBar::SetValue(double value) {
  tweening_ = false;
  done_ = nullptr;
  value_ = Clamp(value);
}

void ProgressBar::TweenValue(double to, double seconds, std::function<void()> done) {
  if (!(seconds > 0.0)) {
    SetValue(to);
    if (done) done();
    return;
  }
  tweening_ = true;
  from_ = value_;
  to_ = Clamp(to);
  duration_ = seconds;
  elapsed_ = 0.0;
  done_ = std::move(done);
}

void ProgressBar::Tick(double deltaSeconds) {
  if (!tweening_ || !(deltaSeconds > 0.0)) return;
  elapsed_ += deltaSeconds;
  if (elapsed_ < duration_) {
    // From 0 to 50 over 2 s, 0.5 s elapsed gives 0 + 50 * 0.25 = 12.5.
    value_ = from_ + (to_ - from_) * (elapsed_ / duration_);
    return;
  }
  value_ = to_;
  tweening_ = false;
  // Taken out first: the completion may start another tween or dispose the page.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done();
}

}  // namespace platform::uikit
