#pragma once
// Timers driven by the frame: whoever drives the frame calls Tick once a frame with the elapsed
// seconds. A callback may add or cancel timers (itself included); a timer added during a Tick
// runs no earlier than the next Tick. Ids are never reused; cancelling an unknown or finished id
// does nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <map>

namespace platform {

class TimerService {
 public:
  using Id = uint64_t;

  // Runs after `frames` Ticks (at least 1).
  Id DelayFrames(int frames, std::function<void()> callback);
  // Runs once, at the first Tick at which `seconds` have elapsed since it was added.
  Id Delay(double seconds, std::function<void()> callback);
  // Runs every `seconds` until cancelled; at most once per Tick (a long frame does not burst).
  // A period of 0 or less runs once per Tick.
  Id Repeat(double seconds, std::function<void()> callback);
  void Cancel(Id id);
  void Tick(double deltaSeconds);

  size_t count() const { return timers_.size(); }
  // Seconds until the next timer is due: 0 when one runs at the next Tick whatever its length (a
  // frame timer, a repeat of period 0), a very large number when there is none.
  double SecondsUntilNext() const;
  void Clear();

  static TimerService& Instance();
  static void ResetForTests();

 private:
  struct Timer {
    int framesLeft = 0;  // frame timers
    double secondsLeft = 0;
    double period = 0;
    bool byFrames = false;
    bool repeat = false;
    bool addedThisTick = false;
    std::function<void()> callback;
  };
  Id Add(Timer timer);

  std::map<Id, Timer> timers_;
  Id nextId_ = 1;
  bool ticking_ = false;
};

}  // namespace platform
