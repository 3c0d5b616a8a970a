#include "game/progress/outfit.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "engine/assets/builtin_assets.h"
#include "engine/core/console.h"

namespace game {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly "#rrggbb" or "#rrggbbaa" in hexadecimal digits.
bool ParseColor(const std::string& text, engine::Color& out) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  int v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    const int hi = HexDigit(text[1 + i * 2]), lo = HexDigit(text[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    v[i] = hi * 16 + lo;
  }
  out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

// An absent field is none; a colour that cannot be read is left out too, with an error line, and
// the rest of the outfit applies.
engine::MaterialRef ReadMaterial(const nlohmann::json& j, const char* field, std::string_view asset) {
  const auto it = j.find(field);
  if (it == j.end()) return nullptr;
  engine::Color c;
  if (!it->is_string() || !ParseColor(it->get<std::string>(), c)) {
    engine::Console::Error("Outfit " + std::string(asset) + ": " + field +
                           " is not a colour \"#rrggbb\" or \"#rrggbbaa\"; that material is left as it is");
    return nullptr;
  }
  return engine::MakeMaterial(std::string(asset) + " " + field, c);
}

// An absent field keeps `out`; a field that is there must be a whole number in range.
bool ReadIndex(const nlohmann::json& j, const char* field, int& out, std::string& fault) {
  const auto it = j.find(field);
  if (it == j.end()) return true;
  // Integers only, each kind read as itself: a float or an out-of-range integer is never cast.
  if (it->is_number_unsigned()) {
    if (it->get<uint64_t>() <= static_cast<uint64_t>(Outfit::kMaxIndex)) {
      out = static_cast<int>(it->get<uint64_t>());
      return true;
    }
  } else if (it->is_number_integer()) {
    const auto v = it->get<int64_t>();
    if (v >= Outfit::kNoIndex && v <= Outfit::kMaxIndex) {
      out = static_cast<int>(v);
      return true;
    }
  }
  fault = std::string(field) + " must be a whole number from " + std::to_string(Outfit::kNoIndex) + " to " +
          std::to_string(Outfit::kMaxIndex);
  return false;
}

bool ReadFlag(const nlohmann::json& j, const char* field, bool& out, std::string& fault) {
  const auto it = j.find(field);
  if (it == j.end()) return true;
  if (!it->is_boolean()) {
    fault = std::string(field) + " must be true or false";
    return false;
  }
  out = it->get<bool>();
  return true;
}

std::string AssetName(std::string_view name) { return "outfits/" + std::string(name); }

}  // namespace

bool Outfit::Exists(const engine::BuiltinAssets& assets, std::string_view name) {
  return assets.Exists(AssetName(name));
}

std::shared_ptr<const Outfit> Outfit::Load(const engine::BuiltinAssets& assets, std::string_view name) {
  const std::string* text = assets.Text(AssetName(name));
  if (!text) return nullptr;
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    engine::Console::Error("Outfit " + std::string(name) + " cannot be read; the model keeps its look");
    return nullptr;
  }
  auto o = std::make_shared<Outfit>();
  std::string fault;
  if (!ReadIndex(j, "hatType", o->hatType, fault) || !ReadFlag(j, "glasses", o->glasses, fault) ||
      !ReadFlag(j, "female", o->female, fault) || !ReadIndex(j, "hairType", o->hairType, fault)) {
    engine::Console::Error("Outfit " + std::string(name) + ": " + fault + "; the model keeps its look");
    return nullptr;
  }
  o->skin = ReadMaterial(j, "skin", name);
  o->hatMat = ReadMaterial(j, "hatMat", name);
  o->shirt = ReadMaterial(j, "shirt", name);
  o->pants = ReadMaterial(j, "pants", name);
  o->shoes = ReadMaterial(j, "shoes", name);
  o->racket = ReadMaterial(j, "racket", name);
  o->hair = ReadMaterial(j, "hair", name);
  return o;
}

}  // namespace game
