#pragma once
// The result of a match, carried to the results scene on an object that survives the load.

#include <string>

#include "engine/scene/component.h"

namespace game {

class MatchInfo final : public engine::Component {
 public:
  bool won = false;
  // The player's points, " - ", the opponent's points ("3 - 2").
  std::string scoreText;
};

}  // namespace game
