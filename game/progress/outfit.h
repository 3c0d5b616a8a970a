#pragma once
// The look of one character: four body materials, racket, hair style and colour, hat, glasses and
// skirt. Outfits are built-in named resources ("Player_" + n for playable characters, "Outfit_" + n
// for opponents) stored as JSON under content/builtin/outfits/.

#include <memory>
#include <string_view>

#include "engine/render/material.h"
#include "game/tuning/outfit_fields.h"

namespace engine {
class BuiltinAssets;
}

namespace game {

struct Outfit final {
  // The range of hatType and hairType in an outfit file; an index with nothing behind it shows none.
  static constexpr int kNoIndex = OutfitFields::kNoIndex;
  static constexpr int kMaxIndex = OutfitFields::kMaxIndex;

  int hatType = -1;            // index of the hat shown; an index with no hat means none
  bool glasses = false;        // glasses shown
  bool female = false;         // skirt shown; the hat sits further forward
  int hairType = -1;           // index of the hair style shown; an index with no style means none
  engine::MaterialRef skin;    // body slot 2
  engine::MaterialRef hatMat;  // material of the shown hat
  engine::MaterialRef shirt;   // body slot 1
  engine::MaterialRef pants;   // body slot 0
  engine::MaterialRef shoes;   // body slot 3
  engine::MaterialRef racket;  // racket material
  engine::MaterialRef hair;    // material of every hair style

  // The outfit asset of that name, or none when no such asset exists or it cannot be read (logged).
  // Every call gives fresh material assets, shared by the models that wear this record.
  static std::shared_ptr<const Outfit> Load(const engine::BuiltinAssets& assets, std::string_view name);
  // Whether an outfit asset of that name exists (without reading it).
  static bool Exists(const engine::BuiltinAssets& assets, std::string_view name);
};

using OutfitRef = std::shared_ptr<const Outfit>;

}  // namespace game
