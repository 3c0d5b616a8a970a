#pragma once
// A tournament's display name and the colour it is written in.

#include <string>

#include "engine/core/math.h"

namespace game {

struct TournamentTitle final {
  std::string name;                          // the tournament's display name
  engine::Color textColor{1, 1, 1, 1};       // the colour of that name
};

}  // namespace game
