/*
 * Queued events wait in arrival order until BeginFrame, which clears the one-frame flags, settles
 * last frame's touches and then replays the queue onto the touch list and the primary pointer. The
 * held flag, the pointer position and the surviving touches carry over from frame to frame.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

void Input::QueuePointerDown(Vec2 p) { queue_.push_back({Kind::PointerDown, p, 0, TouchPhase::Began}); }
void Input::QueuePointerMove(Vec2 p) { queue_.push_back({Kind::PointerMove, p, 0, TouchPhase::Moved}); }
void Input::QueuePointerUp(Vec2 p) { queue_.push_back({Kind::PointerUp, p, 0, TouchPhase::Ended}); }
void Input::QueueTouch(int fingerId, TouchPhase phase, Vec2 p) { queue_.push_back({Kind::Touch, p, fingerId, phase}); }

void Input::BeginFrame() {
  pointerDown_ = false;
  pointerUp_ = false;
  // Touches that ended last frame are gone; the others stand still unless an event moves them.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                 touches_.end());
  for (auto& t : touches_) t.phase = TouchPhase::Stationary;

  auto pointer = [this](Kind kind, Vec2 p) {
    pointerPosition_ = p;
    if (kind == Kind::PointerDown) {
      pointerDown_ = true;
      pointerHeld_ = true;
    } else if (kind == Kind::PointerUp) {
      // A release counts only if the pointer was held, and a second one in the same frame does not
      // undo the first. A press and release within one frame leave both flags set and held false.
      pointerUp_ = pointerHeld_ || pointerUp_;
      pointerHeld_ = false;
    }
  };

  for (const Event& e : queue_) {
    if (e.kind != Kind::Touch) {
      pointer(e.kind, e.position);
      continue;
    }
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.fingerId; });
    const bool ends = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled;
    if (it == touches_.end()) {
      if (ends) continue;  // a finger we never saw go down
      // Whatever phase arrives first, Moved included, a new finger enters as Began.
      touches_.push_back({e.fingerId, e.position, TouchPhase::Began});
      it = touches_.end() - 1;
    } else {
      it->position = e.position;
      // A finger that began this frame stays Began through later moves, so that readers still see
      // the press; an end replaces it.
      if (it->phase != TouchPhase::Began || ends) it->phase = e.phase == TouchPhase::Began ? TouchPhase::Moved : e.phase;
    }
    // The first finger is also the primary pointer.
    if (it == touches_.begin()) {
      const Kind k = it->phase == TouchPhase::Began ? Kind::PointerDown : ends ? Kind::PointerUp : Kind::PointerMove;
      if (k != Kind::PointerDown || !pointerHeld_) pointer(k, e.position);
    }
  }
  queue_.clear();
}

}  // namespace engine
