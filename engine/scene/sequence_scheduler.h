#pragma once
// Runs the started sequences. Owned by the engine; main thread only.

#include <cstdint>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/sequence.h"

namespace engine {

class GameObject;
class GameTime;

class SequenceScheduler {
 public:
  explicit SequenceScheduler(const GameTime& time) : time_(time) {}
  ~SequenceScheduler();
  SequenceScheduler(const SequenceScheduler&) = delete;
  SequenceScheduler& operator=(const SequenceScheduler&) = delete;

  // Runs `sequence` up to its first wait, inside this call, and keeps it until it ends or its
  // owner is removed. An absent owner or an empty sequence is ignored.
  void Start(GameObject* owner, Sequence sequence);

  // Resumes every sequence whose wait has elapsed; sequences started meanwhile wait for a later frame.
  void RunDue();
  // Destroys the sequences whose owner has been removed. The scene calls it wherever it frees
  // objects, so no entry ever outlives its owner.
  void PruneDead();
  // Destroys every sequence (engine shutdown).
  void Clear();

  size_t size() const { return entries_.size(); }

  // The clock the waits are measured on.
  double now() const;
  uint64_t frame() const;

 private:
  // The due time lives here rather than in the coroutine frame, so that a pass over the waiting
  // sequences touches one contiguous array and only the frames it resumes.
  struct Entry {
    Sequence::Handle handle;
    Ref<GameObject> owner;           // checked by PruneDead
    GameObject* object = nullptr;    // the same owner, for RunDue: alive while the entry is (PruneDead)
    double resumeAt = 0.0;           // game time at which the pending wait has elapsed
    uint64_t earliestFrame = 0;      // the wait never elapses before this frame
  };
  // Sets the due time from the wait the sequence has just suspended on, at game time `now` of frame `frame`.
  static void Arm(Entry& e, double now, uint64_t frame);
  void Compact();

  const GameTime& time_;
  std::vector<Entry> entries_;
  bool running_ = false;  // inside RunDue: entries are only cleared, never moved
  bool needsCompact_ = false;
};

}  // namespace engine
