#pragma once
// Draws one primitive shape, scaled by its object's transform, with a list of material slots
// (one per part of the shape; most shapes use slot 0).

#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace engine {

enum class PrimitiveShape { Box, Sphere, Cylinder, Capsule, Plane, Quad, Cone, Torus };

class MeshRenderer final : public Component {
 public:
  PrimitiveShape shape = PrimitiveShape::Box;
  // Offset and size of the shape in the object's local space (unit shapes by default).
  Vec3 center{0.0f};
  Vec3 size{1.0f};
  bool castShadows = true;

  MeshRenderer() = default;
  MeshRenderer(PrimitiveShape s, MaterialRef material, Vec3 sz = Vec3(1.0f)) : shape(s), size(sz) {
    shared_.push_back(std::move(material));
  }

  // The shared assets in the slots.
  const std::vector<MaterialRef>& sharedMaterials() const { return shared_; }
  void SetSharedMaterials(std::vector<MaterialRef> materials);
  MaterialRef sharedMaterial() const { return shared_.empty() ? nullptr : shared_[0]; }
  void SetSharedMaterial(MaterialRef m);

  // Per-instance copies, made on first access; changing them changes this renderer only.
  const std::vector<MaterialRef>& materials();
  MaterialRef material() {
    auto& m = materials();
    return m.empty() ? nullptr : m[0];
  }
  bool hasInstanceMaterials() const { return instanced_; }

 private:
  std::vector<MaterialRef> shared_;
  bool instanced_ = false;
};

}  // namespace engine
