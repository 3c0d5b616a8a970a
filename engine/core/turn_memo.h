#pragma once
// The turn toward a heading of one caller that turns every frame.

#include "engine/core/last_result.h"
#include "engine/core/math.h"

namespace engine {

class TurnMemo {
 public:
  // TurnTowardYaw(current, yawDeg, t), bit for bit. The last turn is handed back while its
  // arguments stay bitwise the same; the heading's rotation is kept while the pitch and roll read
  // off current and the heading do, which a turn about the vertical leaves as they are.
  const Quat& Turn(const Quat& current, float yawDeg, float t);

 private:
  LastResult<Quat, Quat, float, float> turn_;
  LastResult<Quat, float, float, float> heading_;
};

}  // namespace engine
