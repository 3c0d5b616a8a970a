/*
 * Nests two single-entry caches, the heading's consulted only when the turn's misses; the returned
 * reference is into the outer one and changes with the next miss.
 */
#include "engine/core/turn_memo.h"

namespace engine {

const Quat& TurnMemo::Turn(const Quat& current, float yawDeg, float t) {
  return turn_.Get(
      [this](const Quat& q, float yaw, float f) {
        const Vec2 pr = PitchAndRoll(q);
        const Quat& heading = heading_.Get([](float p, float y, float r) { return Euler(p, y, r); }, pr.x, yaw, pr.y);
        return Slerp(q, heading, f);
      },
      current, yawDeg, t);
}

}  // namespace engine
