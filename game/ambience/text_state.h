#pragma once
// One band of the praise text: the wordings and colour shown for bar values above `min`, up to
// the next band's `min`.

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace game {

struct TextState {
  // Wordings of this band; one is picked at random.
  std::vector<std::string> texts;
  // Text colour of this band.
  engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
  // Lower bound of the band (exclusive).
  float min = 0.0f;
};

}  // namespace game
