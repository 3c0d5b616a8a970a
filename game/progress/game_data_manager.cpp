/*
 * Keeps one instance, constructed on the first call, even with several threads.
 */
#include "game/progress/game_data_manager.h"

namespace game {

GameDataManager& GameDataManager::Instance() {
  static GameDataManager instance;
  return instance;
}

}  // namespace game
