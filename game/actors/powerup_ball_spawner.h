#pragma once
// Places power-up balls over the court: at most one at a time, each given one chance per point
// reset. An uncollected power-up stays where it is until a shot of the player collects it or the
// scene ends.

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/ref.h"

namespace game {

class PowerupBallSpawner final : public engine::Component {
 public:
  // The power-up template; it carries a PowerupBall and a trigger volume.
  engine::PrefabRef powerup;
  // Half-width of the spawn band along world x, centred on the spawner.
  float range = 2.0f;
  // One spawn chance in this many at each call.
  int chance = 3;

  // One spawn chance: a new power-up somewhere in the band, unless the last one still exists.
  // The chance is drawn first, the place only when a power-up is made.
  void RandomSpawn();

  // The power-up made last; present until it has been removed.
  engine::GameObject* ball() const { return ball_.get(); }

 private:
  engine::Ref<engine::GameObject> ball_;
};

}  // namespace game
