#include "game/progress/outfit.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/assets/builtin_assets.h"
#include "engine/core/console.h"
#include "game/tuning/outfit_fields.h"

namespace game {

namespace {

// A material field as the file gives it: absent, there but not a colour, or a colour.
struct ColourField {
  enum class State { Absent, Unreadable, Colour } state = State::Absent;
  engine::Color colour{};
};

ColourField ReadColour(const nlohmann::json& j, const char* field) {
  const auto it = j.find(field);
  if (it == j.end()) return {};
  ColourField f;
  f.state = it->is_string() && OutfitFields::ParseColor(it->get<std::string>(), f.colour) ? ColourField::State::Colour
                                                                            : ColourField::State::Unreadable;
  return f;
}

std::string AssetName(std::string_view name) { return "outfits/" + std::string(name); }

// The material fields in the order they are read, and so reported.
constexpr auto kColourFields = OutfitFields::kColourFields;
constexpr std::array<engine::MaterialRef Outfit::*, 7> kColourSlots = {
    &Outfit::skin, &Outfit::hatMat, &Outfit::shirt, &Outfit::pants, &Outfit::shoes, &Outfit::racket, &Outfit::hair};

// What one outfit text says, independent of the name it is loaded under.
struct Reading {
  bool readable = false;  // a JSON object
  std::string fault;      // a number or flag that is wrong: no outfit at all
  Outfit values;          // numbers and flags; no materials
  std::array<ColourField, 7> colours;
};

Reading Read(const std::string& text) {
  Reading r;
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return r;
  r.readable = true;
  Outfit& o = r.values;
  if (!OutfitFields::ReadIndex(j, "hatType", o.hatType, r.fault) || !OutfitFields::ReadFlag(j, "glasses", o.glasses, r.fault) ||
      !OutfitFields::ReadFlag(j, "female", o.female, r.fault) || !OutfitFields::ReadIndex(j, "hairType", o.hairType, r.fault))
    return r;
  for (size_t i = 0; i < kColourFields.size(); ++i) r.colours[i] = ReadColour(j, kColourFields[i]);
  return r;
}

// Every model of every match is dressed from the same few files: each distinct text is parsed once
// per process. Keyed by the text itself, so a changed file is read afresh.
const Reading& ReadingOf(const std::string& text) {
  static std::mutex mutex;
  static std::unordered_map<std::string, Reading> readings;
  const std::lock_guard lock(mutex);
  auto it = readings.find(text);
  if (it == readings.end()) it = readings.emplace(text, Read(text)).first;
  return it->second;  // nodes never move or go away
}

}  // namespace

bool Outfit::Exists(const engine::BuiltinAssets& assets, std::string_view name) {
  return assets.Exists(AssetName(name));
}

std::shared_ptr<const Outfit> Outfit::Load(const engine::BuiltinAssets& assets, std::string_view name) {
  const std::string* text = assets.Text(AssetName(name));
  if (!text) return nullptr;
  const Reading& r = ReadingOf(*text);
  if (!r.readable) {
    engine::Console::Error("Outfit " + std::string(name) + " cannot be read; the model keeps its look");
    return nullptr;
  }
  if (!r.fault.empty()) {
    engine::Console::Error("Outfit " + std::string(name) + ": " + r.fault + "; the model keeps its look");
    return nullptr;
  }
  // An absent field is none; a colour that cannot be read is left out too, with an error line, and
  // the rest of the outfit applies. Every load makes fresh material assets.
  auto o = std::make_shared<Outfit>(r.values);
  for (size_t i = 0; i < kColourFields.size(); ++i) {
    const ColourField& f = r.colours[i];
    if (f.state == ColourField::State::Unreadable)
      engine::Console::Error("Outfit " + std::string(name) + ": " + kColourFields[i] +
                             " is not a colour \"#rrggbb\" or \"#rrggbbaa\"; that material is left as it is");
    else if (f.state == ColourField::State::Colour)
      (*o).*kColourSlots[i] = engine::MakeMaterial(std::string(name) + " " + kColourFields[i], f.colour);
  }
  return o;
}

}  // namespace game
