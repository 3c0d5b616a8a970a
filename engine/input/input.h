#pragma once
// The primary pointer and the touches of the current frame. Events are queued by the window or by
// a script at any time and applied together at the start of the next frame, so that every
// component of a frame sees the same state. Positions are pixels, origin at the bottom-left.

#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // The primary pointer (a mouse button, or the first finger).
  void QueuePointerDown(Vec2 position);
  void QueuePointerMove(Vec2 position);
  void QueuePointerUp(Vec2 position);
  // A finger of a touch screen; fingers also drive the primary pointer, the mouse does not make touches.
  void QueueTouch(int fingerId, TouchPhase phase, Vec2 position);

  // Engine side: applies the queued events for this frame.
  void BeginFrame();

  Vec2 pointerPosition() const { return pointerPosition_; }
  // Went down / was released during this frame; held now.
  bool pointerDown() const { return pointerDown_; }
  bool pointerUp() const { return pointerUp_; }
  bool pointerHeld() const { return pointerHeld_; }

  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }

 private:
  enum class Kind { PointerDown, PointerMove, PointerUp, Touch };
  struct Event {
    Kind kind;
    Vec2 position;
    int fingerId;
    TouchPhase phase;
  };
  std::vector<Event> queue_;
  std::vector<Touch> touches_;
  Vec2 pointerPosition_{0.0f};
  bool pointerDown_ = false;
  bool pointerUp_ = false;
  bool pointerHeld_ = false;
};

}  // namespace engine
