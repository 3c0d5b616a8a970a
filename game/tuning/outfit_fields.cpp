/*
 * Reads and checks the fields of an outfit object. Check walks over the names that are present,
 * sends each to the reader for its kind and stops at the first fault, so `fault` describes a
 * single problem. No field is required: an empty object passes. The readers return true for an
 * absent field, which lets a caller set its defaults beforehand.
 */
#include "game/tuning/outfit_fields.h"

#include <cstdint>

namespace game {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool OutfitFields::ParseColor(const std::string& text, engine::Color& out) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  // Alpha starts at 255, so the six-digit form is opaque.
  int v[4] = {0, 0, 0, 255};
  // Seven characters give three pairs, nine give four. "#ff8000" becomes 255, 128, 0 and the
  // default 255; `out` is written only after every pair has been read.
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    const int hi = HexDigit(text[1 + i * 2]), lo = HexDigit(text[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    v[i] = hi * 16 + lo;
  }
  out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

bool OutfitFields::ReadIndex(const nlohmann::json& j, const char* field, int& out, std::string& fault) {
  const auto it = j.find(field);
  if (it == j.end()) return true;
  // Integers only, each kind read as itself: a float or an out-of-range integer is never cast.
  if (it->is_number_unsigned()) {
    // Compared at full width before the cast: 4294967301 would otherwise shrink to 5 on a 32-bit
    // int and seem in range.
    if (it->get<uint64_t>() <= static_cast<uint64_t>(kMaxIndex)) {
      out = static_cast<int>(it->get<uint64_t>());
      return true;
    }
  } else if (it->is_number_integer()) {
    const auto v = it->get<int64_t>();
    // The parser keeps negative numbers as signed, so -1 for kNoIndex arrives here.
    if (v >= kNoIndex && v <= kMaxIndex) {
      out = static_cast<int>(v);
      return true;
    }
  }
  fault = std::string(field) + " must be a whole number from " + std::to_string(kNoIndex) + " to " +
          std::to_string(kMaxIndex);
  return false;
}

bool OutfitFields::ReadFlag(const nlohmann::json& j, const char* field, bool& out, std::string& fault) {
  const auto it = j.find(field);
  if (it == j.end()) return true;
  if (!it->is_boolean()) {
    fault = std::string(field) + " must be true or false";
    return false;
  }
  out = it->get<bool>();
  return true;
}

bool OutfitFields::Check(const nlohmann::json& outfit, std::string& fault) {
  if (!outfit.is_object()) {
    fault = "an outfit must be an object";
    return false;
  }
  // Scratch targets: the values read are dropped, since only the verdict counts here.
  int index = 0;
  bool flag = false;
  for (const auto& [name, value] : outfit.items()) {
    bool ok = false;
    if (name == "hatType" || name == "hairType") {
      if (!ReadIndex(outfit, name.c_str(), index, fault)) return false;
      ok = true;
    } else if (name == "glasses" || name == "female") {
      if (!ReadFlag(outfit, name.c_str(), flag, fault)) return false;
      ok = true;
    } else {
      for (const char* colour : kColourFields) {
        if (name != colour) continue;
        engine::Color c;
        if (!value.is_string() || !ParseColor(value.get<std::string>(), c)) {
          fault = name + " must be a colour \"#rrggbb\" or \"#rrggbbaa\"";
          return false;
        }
        ok = true;
      }
    }
    if (!ok) {
      fault = "unknown outfit field \"" + name + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace game
