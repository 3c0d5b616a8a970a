#pragma once
// A progress bar from `min` to `max` (0 … 100 unless the package says otherwise). The value is set
// at once or tweened: a tween moves it linearly over the given seconds of Tick time and then
// calls its completion. Setting a value or starting another tween drops the running tween and its
// completion.

#include <functional>

#include "platform/uikit/element.h"

namespace platform::uikit {

class ProgressBar : public Element {
 public:
  explicit ProgressBar(std::string name) : Element(ElementKind::ProgressBar, std::move(name)) {}
  std::shared_ptr<Element> Clone() const override;

  double value() const { return value_; }
  double min() const { return min_; }
  double max() const { return max_; }
  // Sets the range; a range with max ≤ min is refused. The value is clamped into it.
  bool SetRange(double min, double max);
  // 0 … 1 along the bar.
  double fraction() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0; }

  void SetValue(double value);
  // Seconds ≤ 0 set the value and call `done` at once.
  void TweenValue(double to, double seconds, std::function<void()> done);
  bool tweening() const { return tweening_; }
  void Tick(double deltaSeconds) override;

  glm::vec4 trackColor{0.1f, 0.1f, 0.1f, 1.0f};
  glm::vec4 fillColorEnd{0.0f};  // alpha 0: the fill is one colour (`color`)
  bool showPercent = false;
  float fontSize = 28.0f;

 private:
  ProgressBar(const ProgressBar&) = default;
  double Clamp(double v) const;

  double min_ = 0.0, max_ = 100.0, value_ = 0.0;
  bool tweening_ = false;
  double from_ = 0.0, to_ = 0.0, duration_ = 0.0, elapsed_ = 0.0;
  std::function<void()> done_;
};

}  // namespace platform::uikit
