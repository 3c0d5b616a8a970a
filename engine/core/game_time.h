#pragma once
// Game time: real frame time capped at 1/3 s and multiplied by the time scale.

#include <cstdint>

namespace engine {

class GameTime {
 public:
  static constexpr double kMaxFrameTime = 1.0 / 3.0;
  static constexpr double kFixedStep = 0.02;
  // Slack for comparing game times, so that fifteen frames of 1/60 s count as 0.25 s although
  // their sum in binary falls just short of it. Every "has this much time passed" test uses it.
  static constexpr double kTimeEpsilon = 1e-6;

  float deltaTime() const { return static_cast<float>(deltaTime_); }
  double deltaTimeExact() const { return deltaTime_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
  // Game seconds since the engine started.
  double time() const { return time_; }
  // Real seconds since the engine started (uncapped, unscaled).
  double realTime() const { return realTime_; }
  float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
  uint64_t frameCount() const { return frameCount_; }

  // Called by the engine once at the start of each frame.
  void BeginFrame(double realSeconds) {
    unscaledDelta_ = realSeconds < kMaxFrameTime ? realSeconds : kMaxFrameTime;
    deltaTime_ = unscaledDelta_ * timeScale_;
    time_ += deltaTime_;
    realTime_ += realSeconds;
    ++frameCount_;
  }

 private:
  double deltaTime_ = 0.0;
  double unscaledDelta_ = 0.0;
  double time_ = 0.0;
  double realTime_ = 0.0;
  float timeScale_ = 1.0f;
  uint64_t frameCount_ = 0;
};

}  // namespace engine
