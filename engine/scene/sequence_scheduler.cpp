#include "engine/scene/sequence_scheduler.h"

#include <algorithm>

#include "engine/core/game_time.h"
#include "engine/scene/game_object.h"

namespace engine {

SequenceScheduler::~SequenceScheduler() { Clear(); }

double SequenceScheduler::now() const { return time_.time(); }
uint64_t SequenceScheduler::frame() const { return time_.frameCount(); }

void SequenceScheduler::Start(GameObject* owner, Sequence sequence) {
  if (!owner || !sequence.valid()) return;
  Sequence::Handle h = sequence.Release();
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  // The first step may have started further sequences: append only now, and arm what was kept.
  entries_.push_back({h, Ref<GameObject>(owner), owner});
  Arm(entries_.back(), now(), frame());
}

void SequenceScheduler::Arm(Entry& e, double now, uint64_t frame) {
  e.resumeAt = now + std::max(e.handle.promise().wait, 0.0) - GameTime::kTimeEpsilon;
  e.earliestFrame = frame + 1;
}

void SequenceScheduler::RunDue() {
  const double t = now();
  const uint64_t f = frame();
  running_ = true;
  // Entries appended while this runs (sequences started by a resumed one) are not visited:
  // their first wait cannot have elapsed in the frame that started them.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    // No reference into entries_ is held across a resume: the step may start sequences.
    const Entry& e = entries_[i];
    if (!e.handle || e.earliestFrame > f || e.resumeAt > t) continue;
    // An owner marked for removal this frame still exists, but its sequences have stopped: the
    // frame goes with the owner at the end of the frame.
    if (e.object->destroyed()) continue;
    Sequence::Handle h = e.handle;
    h.resume();
    if (h.done()) {
      h.destroy();
      entries_[i].handle = {};
      needsCompact_ = true;
    } else {
      Arm(entries_[i], t, f);
    }
  }
  running_ = false;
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
  if (needsCompact_ && !running_) Compact();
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
