/*
 * Feeds scripts of mouse and finger events to an Input, one script per frame, and checks the
 * pointer and touch state that the frame then shows. The Queue methods only store events; RunFrame
 * applies them. So each turn of the loop reads the state, queues, reads again to see that nothing
 * changed, runs the frame and compares with the expected state. Read gathers the getters into one
 * value, so that a single comparison covers them together.
 */
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/scene/engine.h"

namespace engine {
namespace {

// The pointer as a component of the frame sees it.
struct PointerState {
  bool down, held, up;
  Vec2 position;
  int touches;
  std::optional<TouchPhase> firstPhase;  // of the first touch, when there is one
  bool operator==(const PointerState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PointerState& s) {
  os << "{down " << s.down << ", held " << s.held << ", up " << s.up << ", at (" << s.position.x << ", "
     << s.position.y << "), touches " << s.touches;
  if (s.firstPhase) os << ", phase " << static_cast<int>(*s.firstPhase);
  return os << "}";
}

// The first touch is read only after the check for an empty list, so a frame without fingers gives
// an empty phase rather than an invalid index.
PointerState Read(const Input& in) {
  std::optional<TouchPhase> phase;
  if (!in.touches().empty()) phase = in.touches()[0].phase;
  return {in.pointerDown(), in.pointerHeld(), in.pointerUp(), in.pointerPosition(), in.touchCount(), phase};
}

TEST(InputTest, QueuedEventsApplyAtTheNextFrame) {
  using Script = std::function<void(Input&)>;
  struct Case {
    const char* name;
    // Runs parallel to expected: entry f is queued, one frame runs, and expected[f] must match, so
    // both lists need the same length.
    std::vector<Script> frames;  // events queued before each frame
    std::vector<PointerState> expected;  // what each frame sees
  };
  const Vec2 p{100, 200}, q{300, 50};
  const std::vector<Case> cases = {
      {"a mouse click over three frames",
       {[&](Input& in) { in.QueuePointerDown(p); }, [](Input&) {}, [&](Input& in) { in.QueuePointerUp(q); },
        [](Input&) {}},
       {{true, true, false, p, 0, {}},
        {false, true, false, p, 0, {}},
        {false, false, true, q, 0, {}},
        {false, false, false, q, 0, {}}}},
      {"a click within one frame is both down and up",
       {[&](Input& in) {
          // Held is false because the release has already applied when the frame looks, yet
          // neither edge is lost.
          in.QueuePointerDown(p);
          in.QueuePointerUp(p);
        }},
       {{true, false, true, p, 0, {}}}},
      {"a mouse drag moves the pointer",
       {[&](Input& in) { in.QueuePointerDown(p); }, [&](Input& in) { in.QueuePointerMove(q); }},
       {{true, true, false, p, 0, {}}, {false, true, false, q, 0, {}}}},
      {"a release with nothing held is no release",
       {[&](Input& in) { in.QueuePointerUp(p); }},
       {{false, false, false, p, 0, {}}}},
      {"a finger makes a touch and drives the pointer",
       {[&](Input& in) { in.QueueTouch(0, TouchPhase::Began, p); }, [](Input&) {},
        [&](Input& in) { in.QueueTouch(0, TouchPhase::Moved, q); },
        [&](Input& in) { in.QueueTouch(0, TouchPhase::Ended, q); }, [](Input&) {}},
       {{true, true, false, p, 1, TouchPhase::Began},
        {false, true, false, p, 1, TouchPhase::Stationary},
        {false, true, false, q, 1, TouchPhase::Moved},
        {false, false, true, q, 1, TouchPhase::Ended},
        {false, false, false, q, 0, {}}}},
      {"a tap within one frame",
       {[&](Input& in) {
          // Ended replaces Began within the frame, and the touch stays listed for that one frame
          // so that its end can be seen.
          in.QueueTouch(3, TouchPhase::Began, p);
          in.QueueTouch(3, TouchPhase::Ended, p);
        },
        [](Input&) {}},
       {{true, false, true, p, 1, TouchPhase::Ended}, {false, false, false, p, 0, {}}}},
      {"a second finger does not move the pointer",
       {[&](Input& in) {
          // The later event at q leaves the pointer at p. In the next frame the first finger sent
          // nothing, so it reads Stationary although the second one moved.
          in.QueueTouch(0, TouchPhase::Began, p);
          in.QueueTouch(1, TouchPhase::Began, q);
        },
        [&](Input& in) { in.QueueTouch(1, TouchPhase::Moved, Vec2(1, 1)); }},
       {{true, true, false, p, 2, TouchPhase::Began}, {false, true, false, p, 2, TouchPhase::Stationary}}},
      {"the end of a finger never seen going down is ignored",
       {[&](Input& in) { in.QueueTouch(5, TouchPhase::Ended, p); }},
       {{false, false, false, Vec2(0.0f), 0, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    for (size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE(testing::Message() << "frame " << f + 1);
      const PointerState before = Read(engine.input());
      c.frames[f](engine.input());
      EXPECT_EQ(Read(engine.input()), before) << "queued events wait for the frame";
      engine.RunFrame(1.0 / 60.0);
      EXPECT_EQ(Read(engine.input()), c.expected[f]);
    }
  }
}

}  // namespace
}  // namespace engine
