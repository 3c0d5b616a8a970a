#pragma once
// The one description of tuning.json, read by the game and checked by zeph-publish: a JSON object
// of sections ("match", "shop", "rewards", "opponent") whose keys are the values' own names
// (match.opponentSpeed, shop.characterPrice, …). Each key has a type and a range; a key that is
// unknown, of the wrong type or out of range is refused by name and changes nothing, and every
// key a document leaves out keeps the value it had.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/tuning/tuning.h"

namespace game {

class TuningSchema {
 public:
  struct Problem {
    std::string key;  // "match.opponentSpeed"; the section alone, or empty for the document
    std::string why;
    std::string Text() const { return (key.empty() ? std::string("tuning.json") : key) + ": " + why; }
  };
  struct Result {
    std::vector<std::string> applied;  // keys set, in document order
    std::vector<Problem> refused;
  };

  // Sets every acceptable key of the document over `tuning`.
  static Result Apply(std::string_view text, Tuning& tuning);
  static Result ApplyDocument(const nlohmann::json& document, Tuning& tuning);
  // The keys whose values differ between two tunings, in schema order.
  static std::vector<std::string> Differences(const Tuning& a, const Tuning& b);
  // A key's value as JSON (null for an unknown key).
  static nlohmann::json Value(const Tuning& tuning, std::string_view key);
  static std::vector<std::string> Keys();
};

}  // namespace game
