/*
 * Passes a ball's entry into this volume on to the manager, dropping inactive balls so that a
 * decided point is not reported again.
 */
#include "game/match/court_trigger.h"

#include "engine/physics/collider.h"
#include "engine/scene/game_object.h"
#include "game/match/ball.h"
#include "game/match/game_manager.h"

namespace game {

void CourtTrigger::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& go = other.gameObject();
  if (!go.CompareTag("Ball")) return;
  auto* ball = go.GetComponent<Ball>();
  if (!ball || ball->inactive || !manager) return;
  manager->CourtTriggered(net);
}

}  // namespace game
