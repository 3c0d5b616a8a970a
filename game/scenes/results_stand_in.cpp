/*
 * Fills the set labels from a MatchInfo, if one is found, and in either case loads the game scene
 * after showSeconds.
 */
#include "game/scenes/results_stand_in.h"

#include "engine/scene/engine.h"
#include "game/match/match_info.h"
#include "game/scenes/scene_names.h"

namespace game {

void ResultsStandIn::Start() {
  if (auto* info = scene().FindObjectOfType<MatchInfo>()) {
    if (title) title->text = info->won ? "YOU WIN" : "YOU LOSE";
    if (score) score->text = info->scoreText;
    // It survives scene loads, so it is removed once read.
    scene().Destroy(&info->gameObject());
  }
  StartSequence(GoOn());
}

engine::Sequence ResultsStandIn::GoOn() {
  co_await engine::Wait(showSeconds);
  engine().scenes().LoadScene(SceneNames::Game);
}

}  // namespace game
