#pragma once
// The names scenes are registered and loaded by.

#include <string_view>

namespace game {

struct SceneNames {
  static constexpr std::string_view Game = "Game scene";
  static constexpr std::string_view Dance = "Dance scene";
  static constexpr std::string_view PlayerShop = "Player shop";
  static constexpr std::string_view Bonus = "Bonus";
};

}  // namespace game
