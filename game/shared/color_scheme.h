#pragma once

#include "engine/core/math.h"

namespace game {

// One court look: the colours given to the floor, stadium and court materials.
struct ColorScheme {
  engine::Color floor{1.0f};
  engine::Color background{1.0f};
  engine::Color court{1.0f};
};

}  // namespace game
