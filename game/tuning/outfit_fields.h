#pragma once
// The fields of an outfit text (content/builtin/outfits/*.json, and the outfits of published
// characters), read one by one: the game dresses models from them and zeph-publish checks a
// publication's characters with the same rules.
//   hatType, hairType: whole numbers from kNoIndex to kMaxIndex; glasses, female: true or false;
//   skin, hatMat, shirt, pants, shoes, racket, hair: "#rrggbb" or "#rrggbbaa".

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"

namespace game {

class OutfitFields {
 public:
  static constexpr int kNoIndex = -1;
  static constexpr int kMaxIndex = 1000;
  static constexpr std::array<const char*, 7> kColourFields = {"skin", "hatMat", "shirt", "pants", "shoes", "racket", "hair"};

  // Exactly "#rrggbb" or "#rrggbbaa" in hexadecimal digits.
  static bool ParseColor(const std::string& text, engine::Color& out);
  // An absent field keeps `out`; a field that is there must be a whole number in range (else `fault`).
  static bool ReadIndex(const nlohmann::json& j, const char* field, int& out, std::string& fault);
  static bool ReadFlag(const nlohmann::json& j, const char* field, bool& out, std::string& fault);
  // Every field of an outfit object known and well formed (the strict form a publication must have).
  static bool Check(const nlohmann::json& outfit, std::string& fault);
};

}  // namespace game
