#pragma once
// The crowd of the stands. (Seating and reactions come with the crowd; for now the reactions
// are accepted and do nothing.)

#include "engine/scene/component.h"

namespace game {

class VisitorSpawner final : public engine::Component {
 public:
  void Cheer() {}
  void Disbelief() {}
};

}  // namespace game
