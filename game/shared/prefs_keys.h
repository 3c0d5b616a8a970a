#pragma once
// Every key the game keeps in the preference store, spelled once. Readers and writers use these
// names only; absent integer keys read 0.

#include <string>
#include <string_view>

#include "framework/core/frame_define.h"
#include "services/analytics/analytics_manager.h"

namespace game {

struct PrefsKeys {
  // Integers of the game scenes.
  static constexpr std::string_view Diamonds = "Diamonds";
  static constexpr std::string_view Player = "Player";
  static constexpr std::string_view Match = "Match";
  static constexpr std::string_view Tournament = "Tournament";
  static constexpr std::string_view TournamentMatchNumber = "Tournament Match Number";
  static constexpr std::string_view MiddleLayerPlayerOpponent = "Middle Layer Player Opponent";
  static constexpr std::string_view MiddleLayerTopCharacter = "Middle Layer Top Character";
  static constexpr std::string_view MiddleLayerBottomCharacter = "Middle Layer Bottom Character";
  static constexpr std::string_view MiddleLayerWinner = "Middle Layer Winner";
  static constexpr std::string_view BonusMax = "Bonus max";
  static constexpr std::string_view Audio = "Audio";
  static constexpr std::string_view Haptic = "Haptic";
  static constexpr std::string_view RVInitNum = services::AnalyticsManager::kRVInitNumKey;
  static constexpr std::string_view InterInitNum = services::AnalyticsManager::kInterInitNumKey;
  // Strings.
  static constexpr std::string_view DayNum = services::AnalyticsManager::kDayNumKey;
  // Written by the start-up, which owns the name.
  static constexpr std::string_view KEY_REMOTE_ROOT = framework::FrameDefine::KEY_REMOTE_NODE_ROOT;

  // "Unlocked" + n: character n was bought (no separator: "Unlocked4").
  static std::string Unlocked(int n) { return "Unlocked" + std::to_string(n); }
  // "Opponent " + k: outfit number of bracket slot k (one blank: "Opponent 1").
  static std::string Opponent(int k) { return "Opponent " + std::to_string(k); }
};

}  // namespace game
