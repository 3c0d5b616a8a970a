#pragma once
// Places power-up balls over the court. (For now it is given its chance and places nothing.)

#include "engine/scene/component.h"

namespace game {

class PowerupBallSpawner final : public engine::Component {
 public:
  void RandomSpawn() {}
};

}  // namespace game
