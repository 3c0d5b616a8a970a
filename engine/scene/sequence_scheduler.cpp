#include "engine/scene/sequence_scheduler.h"

#include <algorithm>

#include "engine/core/game_time.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {
// Waits compare game time with this slack so that, say, fifteen frames of 1/60 s count as 0.25 s.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

void WaitAwaiter::await_suspend(Sequence::Handle h) const noexcept {
  auto& p = h.promise();
  p.resumeAt = p.scheduler->now() + (seconds > 0.0 ? seconds : 0.0) - kTimeEpsilon;
  p.earliestFrame = p.scheduler->frame() + 1;
}

SequenceScheduler::~SequenceScheduler() { Clear(); }

double SequenceScheduler::now() const { return time_.time(); }
uint64_t SequenceScheduler::frame() const { return time_.frameCount(); }

void SequenceScheduler::Start(GameObject* owner, Sequence sequence) {
  if (!owner || !sequence.valid()) return;
  Sequence::Handle h = sequence.Release();
  h.promise().scheduler = this;
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  entries_.push_back({h, Ref<GameObject>(owner)});
}

void SequenceScheduler::RunDue() {
  const double t = now();
  const uint64_t f = frame();
  // Entries appended while this runs (sequences started by a resumed one) are not visited:
  // their first wait cannot have elapsed in the frame that started them.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Sequence::Handle h = entries_[i].handle;
    if (!h) continue;
    auto& p = h.promise();
    if (p.earliestFrame > f || p.resumeAt > t) continue;
    if (!entries_[i].owner) {
      h.destroy();
      entries_[i].handle = {};
      needsCompact_ = true;
      continue;
    }
    h.resume();
    if (h.done()) {
      h.destroy();
      entries_[i].handle = {};
      needsCompact_ = true;
    }
  }
  if (needsCompact_) Compact();
}

void SequenceScheduler::PruneDead() {
  for (auto& e : entries_) {
    if (e.handle && !e.owner) {
      e.handle.destroy();
      e.handle = {};
      needsCompact_ = true;
    }
  }
  if (needsCompact_) Compact();
}

void SequenceScheduler::Compact() {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
                 entries_.end());
  needsCompact_ = false;
}

void SequenceScheduler::Clear() {
  // Destroying a frame may release objects that start nothing, but be safe against re-entry.
  auto entries = std::move(entries_);
  entries_.clear();
  for (auto& e : entries)
    if (e.handle) e.handle.destroy();
}

}  // namespace engine
