#include "game/actors/powerup_ball.h"

#include "engine/physics/collider.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/actors/player.h"
#include "game/actors/powerup_ball_spawner.h"
#include "game/match/ball.h"
#include "game/match/game_manager.h"

namespace game {

void PowerupBall::SetSpawner(PowerupBallSpawner* spawner) { spawner_ = spawner; }

void PowerupBall::Start() { player_ = scene().FindObjectOfType<Player>(); }

void PowerupBall::OnTriggerEnter(engine::Collider& other) {
  // Once collected it is gone for the rest of the frame, even before its removal.
  if (gameObject().destroyed()) return;
  Ball* ball = other.gameObject().GetComponent<Ball>();
  if (!ball || !ball->playerHit) return;
  if (player_) player_->ComboDone(ball, true);
  if (auto* gm = scene().FindObjectOfType<GameManager>()) ++gm->log().powerupsCollected;
  scene().Destroy(&gameObject());
}

}  // namespace game
