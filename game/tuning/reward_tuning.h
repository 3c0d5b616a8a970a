#pragma once
// What play pays in diamonds: a bar shot filled above `barShotMinFill` outside the bonus round, and
// every target the opponent reaches in the bonus round.

namespace game {

struct RewardTuning {
  int barShotDiamonds = 1;
  float barShotMinFill = 0.95f;   // exclusive
  int bonusTargetDiamonds = 1;
};

}  // namespace game
