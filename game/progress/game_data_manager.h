#pragma once
// Process-wide game data, created on first access. Nothing in the game reads or writes the flag yet;
// it is kept for the start-up framework.

namespace game {

class GameDataManager final {
 public:
  static GameDataManager& Instance();

  bool isInitSDK = false;

 private:
  GameDataManager() = default;
};

}  // namespace game
