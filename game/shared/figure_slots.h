#pragma once
// FigureSlots: the material slots of a figure's body renderer (a character, a spectator, the
// umpire), in slot order. The window draws a renderer with Count slots or more as a jointed figure
// in these colours; the outfit, the crowd and the portraits dress and read a figure by them.

#include <cstddef>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace game {

struct FigureSlots {
  enum Slot : size_t { Pants, Shirt, Skin, Shoes, Count };

  static bool IsFigure(const engine::MeshRenderer& renderer) { return renderer.sharedMaterials().size() >= Count; }
  // The slot list of a figure's body renderer.
  static std::vector<engine::MaterialRef> Of(engine::MaterialRef pants, engine::MaterialRef shirt,
                                             engine::MaterialRef skin, engine::MaterialRef shoes) {
    return {std::move(pants), std::move(shirt), std::move(skin), std::move(shoes)};
  }
};

}  // namespace game
