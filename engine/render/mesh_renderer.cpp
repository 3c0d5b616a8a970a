/*
 * One slot list holds the shared assets until materials() swaps in copies; setting a shared
 * material makes the next call copy again.
 */
#include "engine/render/mesh_renderer.h"

namespace engine {

void MeshRenderer::SetSharedMaterials(std::vector<MaterialRef> materials) {
  shared_ = std::move(materials);
  instanced_ = false;
}

void MeshRenderer::SetSharedMaterial(MaterialRef m) {
  if (shared_.empty())
    shared_.push_back(std::move(m));
  else
    shared_[0] = std::move(m);
  instanced_ = false;
}

const std::vector<MaterialRef>& MeshRenderer::materials() {
  if (!instanced_) {
    // Copies replace the assets in place; empty slots stay null.
    for (auto& m : shared_)
      if (m) m = std::make_shared<Material>(*m);
    instanced_ = true;
  }
  return shared_;
}

}  // namespace engine
