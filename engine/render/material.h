#pragma once
// A material asset: a name and a colour. Assets are shared (std::shared_ptr); a renderer's
// per-instance materials are copies.

#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

struct Material {
  std::string name;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  // Light given off regardless of lighting (flames, markers), 0 = none.
  float emission = 0.0f;
};

using MaterialRef = std::shared_ptr<Material>;

inline MaterialRef MakeMaterial(std::string name, Color color, float emission = 0.0f) {
  return std::make_shared<Material>(Material{std::move(name), color, emission});
}

}  // namespace engine
