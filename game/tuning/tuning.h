#pragma once
// Everything a publication may tune, by section; default-constructed it holds the built-in values,
// which are the game's own as long as no tuning names a key.

#include "game/actors/opponent_rules.h"
#include "game/scenes/match_scene_values.h"
#include "game/tuning/reward_tuning.h"
#include "game/tuning/shop_tuning.h"

namespace game {

struct Tuning {
  MatchSceneValues match;   // "match"
  ShopTuning shop;          // "shop"
  RewardTuning rewards;     // "rewards"
  OpponentRules opponent;   // "opponent"
};

}  // namespace game
