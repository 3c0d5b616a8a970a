/*
 * Rolls for a power-up, places it at a random x around the spawner and keeps a reference that
 * blocks further spawns while it exists.
 */
#include "game/actors/powerup_ball_spawner.h"

#include "engine/scene/engine.h"
#include "game/actors/powerup_ball.h"
#include "game/match/game_manager.h"

namespace game {

void PowerupBallSpawner::RandomSpawn() {
  engine::Random& random = engine().random();
  // The upper bound is excluded: chance 3 draws 0, 1 or 2.
  if (random.Range(0, chance) != 0) return;
  if (ball_ || !powerup) return;
  const engine::Vec3 at = transform().position() + engine::Vec3(random.Range(-range, range), 0.0f, 0.0f);
  engine::GameObject* go = scene().Instantiate(*powerup, at);
  ball_ = go;
  if (auto* pb = go->GetComponent<PowerupBall>()) pb->SetSpawner(this);
  if (auto* gm = scene().FindObjectOfType<GameManager>()) ++gm->log().powerupsSpawned;
}

}  // namespace game
