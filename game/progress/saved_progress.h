#pragma once
// The saved progress counters as the game uses them: each read within its sane range, so that no
// count from a damaged or edited store can overflow the arithmetic on it (a win adds 1, a label
// shows the number + 1) or index past a table. A stored value outside its range reads as the
// nearest bound, and an error line says so; absent keys read 0 (or the range's low end) quietly.

#include <string_view>

#include "engine/store/player_prefs.h"

namespace game {

class SavedProgress final {
 public:
  // Far beyond any real play, and small enough that 3 × it + 2 fits an int.
  static constexpr int kMaxCount = 100'000'000;

  struct Range {
    int low, high;
  };
  // The range of a counter key; keys that are not counters get the whole int range.
  static Range RangeOf(std::string_view key);

  static int Get(const engine::PlayerPrefs& prefs, std::string_view key);
};

}  // namespace game
