#pragma once
// The sun's depth map, drawn each frame from its casters, with the depth of the casters that do
// not move kept between frames: while they and the sun's view stay exactly as they were, only
// the moving casters are drawn, over a copy of the kept depth restored where they were drawn the
// frame before. The map holds the same depth values as if every caster were drawn afresh: the
// depth test keeps the nearest of all, whatever their order.
//
// A caster counts as still when an identical one (same mesh, same matrix to the bit) was drawn
// the frame before. The kept depth is made once the still casters and the sun's view have been
// the same for two frames running, so that a view that changes every frame costs no copy.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/gl_api.h"
#include "app/window/merged_mesh.h"

namespace app::window {

class GlProgram;

class KeptShadowMap {
 public:
  struct Caster {
    const MeshData* mesh = nullptr;
    glm::mat4 model{1.0f};  // the mesh lies within the unit box it places
  };
  // What the last Draw did.
  struct Stats {
    bool reused = false;  // the still casters came from the kept depth
    long vertices = 0;    // indices drawn
    int draws = 0;
  };

  KeptShadowMap() = default;
  ~KeptShadowMap();
  KeptShadowMap(const KeptShadowMap&) = delete;
  KeptShadowMap& operator=(const KeptShadowMap&) = delete;

  // A square map of `size` texels, compared against as a sampler2DShadow with linear filtering.
  // Needs a current GL 3.3 context.
  bool Init(int size, std::string& error);
  GLuint texture() const { return map_; }

  // Fills the map with the depth of `casters` seen through `lightViewProj`, with `depth` (whose
  // uModel and uLightViewProj it sets). Leaves the map's framebuffer bound.
  void Draw(const glm::mat4& lightViewProj, const std::vector<Caster>& casters, GlProgram& depth);

  // Off: every caster is drawn every frame and nothing is kept (the reference, for tests).
  void SetKeeping(bool on);
  const Stats& stats() const { return stats_; }

 private:
  struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  static bool Same(const std::vector<Caster>& a, const std::vector<Caster>& b);
  static uint64_t HashOf(const Caster& c);
  // The texels the caster's unit box covers, with a margin.
  Rect TexelsOf(const glm::mat4& lightViewProj, const Caster& c) const;
  void Copy(GLuint from, GLuint to, const Rect& r) const;
  void DrawMerged(MergedMesh& mesh, const std::vector<Caster>& casters);

  int size_ = 0;
  GLuint map_ = 0, mapFbo_ = 0, kept_ = 0, keptFbo_ = 0;
  bool keeping_ = true;
  // The kept depth: valid when made, for exactly these still casters and this view.
  bool keptValid_ = false;
  glm::mat4 keptLight_{0.0f};
  std::vector<Caster> keptCasters_;
  // The map holds the kept depth outside `dirty_`, where last frame's moving casters were drawn.
  bool mapHoldsKept_ = false;
  std::vector<Rect> dirty_;
  // Last frame's casters, to tell the still ones; its still casters and view, to tell a steady view.
  std::unordered_set<uint64_t> seen_, seenNow_;
  std::vector<Caster> still_, moving_, lastStill_;
  glm::mat4 lastLight_{0.0f};
  MergedMesh stillMesh_, movingMesh_;
  Stats stats_;
};

}  // namespace app::window
