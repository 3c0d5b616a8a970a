/*
 * Keeps timers in a map ordered by id, so those due in the same Tick run in the order they were
 * added. Tick first collects the ids, then looks each one up again before running it, which lets
 * callbacks add, cancel or clear timers without disturbing the loop. The ticking_ flag both blocks
 * nested Ticks and marks timers added by callbacks, so that they wait for the next Tick.
 */
#include "platform/io/timer_service.h"

#include <algorithm>

#include <vector>

#include "engine/core/process_state.h"

namespace platform {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("TimerService", 1, [] { TimerService::ResetForTests(); });
}  // namespace

TimerService::Id TimerService::Add(Timer timer) {
  timer.addedThisTick = ticking_;
  Id id = nextId_++;
  timers_.emplace(id, std::move(timer));
  return id;
}

TimerService::Id TimerService::DelayFrames(int frames, std::function<void()> callback) {
  Timer t;
  t.byFrames = true;
  t.framesLeft = frames < 1 ? 1 : frames;
  t.callback = std::move(callback);
  return Add(std::move(t));
}

TimerService::Id TimerService::Delay(double seconds, std::function<void()> callback) {
  Timer t;
  t.secondsLeft = seconds;
  t.callback = std::move(callback);
  return Add(std::move(t));
}

TimerService::Id TimerService::Repeat(double seconds, std::function<void()> callback) {
  Timer t;
  t.secondsLeft = seconds;
  t.period = seconds;
  t.repeat = true;
  t.callback = std::move(callback);
  return Add(std::move(t));
}

void TimerService::Cancel(Id id) { timers_.erase(id); }

void TimerService::Clear() { timers_.clear(); }

void TimerService::Tick(double deltaSeconds) {
  if (ticking_) return;  // a callback that ticks again would run timers twice in one frame
  ticking_ = true;
  std::vector<Id> ids;
  ids.reserve(timers_.size());
  for (auto& [id, t] : timers_) {
    if (t.addedThisTick) continue;
    ids.push_back(id);
  }
  for (Id id : ids) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // cancelled by an earlier callback of this tick
    Timer& t = it->second;
    bool due;
    if (t.byFrames) {
      due = --t.framesLeft <= 0;
    } else {
      t.secondsLeft -= deltaSeconds;
      // The tolerance absorbs rounding: ten steps of 0.1 taken from 1.0 leave about 1e-16, which
      // would otherwise delay the timer by a whole Tick.
      due = t.secondsLeft <= 1e-9;
    }
    if (!due) continue;
    std::function<void()> callback;
    if (t.repeat) {
      // Copied, not moved: later runs need it, and a callback that cancels its own timer destroys
      // the stored one while it is running.
      callback = t.callback;
      // Catch up without bursting: the next run is one period after the due time, never in the past.
      t.secondsLeft += t.period;
      // With a period of 1, a Tick of 1.25 leaves -0.25 and the next run is due in 0.75; a Tick of
      // 2.5 leaves -0.5 after the addition, so a full period starts afresh.
      if (t.secondsLeft <= 0) t.secondsLeft = t.period > 0 ? t.period : 0;
    } else {
      callback = std::move(t.callback);
      timers_.erase(it);
    }
    if (callback) callback();
  }
  for (auto& [id, t] : timers_) t.addedThisTick = false;
  ticking_ = false;
}

double TimerService::SecondsUntilNext() const {
  double next = 1e300;
  for (const auto& [id, t] : timers_) {
    if (t.byFrames || (t.repeat && t.period <= 0)) return 0.0;
    next = std::min(next, std::max(0.0, t.secondsLeft));
  }
  return next;
}

TimerService& TimerService::Instance() {
  static TimerService* instance = new TimerService();
  return *instance;
}

void TimerService::ResetForTests() { Instance().Clear(); }

}  // namespace platform
