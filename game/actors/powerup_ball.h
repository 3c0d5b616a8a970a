#pragma once
// A power-up over the court. A ball the player hit last that passes through it catches fire and
// the power-up is removed; balls of the opponent pass through it and leave it in place.

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace game {

class Player;
class PowerupBallSpawner;

class PowerupBall final : public engine::Component {
 public:
  void SetSpawner(PowerupBallSpawner* spawner);

  // The scene's player, found when the power-up starts.
  Player* player() const { return player_.get(); }
  // The spawner that made it.
  PowerupBallSpawner* spawner() const { return spawner_.get(); }

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Ref<Player> player_;
  engine::Ref<PowerupBallSpawner> spawner_;
};

}  // namespace game
