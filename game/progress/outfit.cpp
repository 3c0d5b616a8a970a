#include "game/progress/outfit.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>
#include <string>

#include "engine/assets/builtin_assets.h"
#include "engine/core/console.h"

namespace game {

namespace {

// "#rrggbb" or "#rrggbbaa"; anything else reads as none.
bool ParseColor(const std::string& text, engine::Color& out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    const std::string byte = text.substr(1 + i * 2, 2);
    char* end = nullptr;
    const unsigned long b = std::strtoul(byte.c_str(), &end, 16);
    if (end != byte.c_str() + 2) return false;
    v[i] = static_cast<unsigned>(b);
  }
  out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

engine::MaterialRef ReadMaterial(const nlohmann::json& j, const char* field, std::string_view asset) {
  const auto it = j.find(field);
  if (it == j.end() || !it->is_string()) return nullptr;
  engine::Color c;
  if (!ParseColor(it->get<std::string>(), c)) return nullptr;
  return engine::MakeMaterial(std::string(asset) + " " + field, c);
}

std::string AssetName(std::string_view name) { return "outfits/" + std::string(name); }

// An index field: absent gives `fallback`; a number is taken whole when it fits an int. False for
// any other value (a text, a number out of range), which is a field of the wrong kind.
bool ReadIndex(const nlohmann::json& j, const char* field, int fallback, int& out) {
  const auto it = j.find(field);
  if (it == j.end()) {
    out = fallback;
    return true;
  }
  if (!it->is_number()) return false;
  const double v = it->get<double>();
  if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())) return false;
  out = static_cast<int>(v);
  return true;
}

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
  bool wellFormed = ReadIndex(j, "hatType", -1, o->hatType) && ReadIndex(j, "hairType", -1, o->hairType);
  try {
    o->glasses = j.value("glasses", false);
    o->female = j.value("female", false);
  } catch (const nlohmann::json::exception&) {
    wellFormed = false;
  }
  if (!wellFormed) {
    engine::Console::Error("Outfit " + std::string(name) + " has a field of the wrong kind; the model keeps its look");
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
