#pragma once
// The primitive shapes on the GPU, built on first use. Capsules are kept per proportion, so that
// their round ends stay round whatever the renderer's size.

#include <array>
#include <map>
#include <memory>

#include "app/window/box_geometry.h"
#include "app/window/gl_api.h"
#include "app/window/mesh_builder.h"
#include "engine/render/mesh_renderer.h"

namespace app::window {

class PrimitiveMeshes {
 public:
  // One copy of a mesh in a batch: where it is and its colour. Read by the vertex shader at the
  // attribute locations below, one per instance.
  struct Instance {
    glm::mat4 model;
    glm::vec4 colour;
  };
  static constexpr GLuint kInstanceModel = 4;   // four columns: 4 … 7
  static constexpr GLuint kInstanceColour = 8;

  struct Mesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLsizei indexCount = 0;
    MeshData data;  // what was uploaded, for the merged batches
    void Draw() const;
    // Draws `count` copies whose Instance records fill `instanceBuffer`.
    void DrawInstances(GLuint instanceBuffer, GLsizei count) const;
  };

  PrimitiveMeshes() = default;
  ~PrimitiveMeshes();
  PrimitiveMeshes(const PrimitiveMeshes&) = delete;
  PrimitiveMeshes& operator=(const PrimitiveMeshes&) = delete;

  // How many facets round shapes get: Full for things seen large, Medium for things a few dozen
  // pixels across, Coarse for things only ever seen small (and for shadow maps), Distant for
  // things a few pixels across.
  enum class Detail { Full, Medium, Coarse, Distant };

  // The mesh of a shape drawn at `size` (only capsules depend on it). Needs a current GL context.
  const Mesh& Get(engine::PrimitiveShape shape, const glm::vec3& size, Detail detail = Detail::Full);

  // The plane without the given rectangle of its square (see MeshBuilder::PlaneWithHole).
  const Mesh& PlaneWithHole(const box_geometry::SquareRect& hole);
  // Frees the planes with holes not asked for since the last call: what a moving hole leaves.
  void ReleaseUnusedHoles();

  // Whether the shape is an open surface (seen from both sides).
  static bool IsOpen(engine::PrimitiveShape shape) {
    return shape == engine::PrimitiveShape::Plane || shape == engine::PrimitiveShape::Quad;
  }
  // Whether the shape's facets run round its local y axis (a capsule, a cylinder): its detail
  // shows across that axis, not along it.
  static bool RoundAboutY(engine::PrimitiveShape shape) {
    return shape == engine::PrimitiveShape::Capsule || shape == engine::PrimitiveShape::Cylinder;
  }

 private:
  static Mesh Upload(const MeshData& data);
  static void Release(Mesh& mesh);

  std::map<int, Mesh> meshes_;  // key: shape, or capsule proportion step
  struct Holed {
    Mesh mesh;
    bool used = true;  // asked for since the last ReleaseUnusedHoles
  };
  std::map<std::array<float, 4>, Holed> holed_;  // key: the hole's x0, z0, x1, z1
};

}  // namespace app::window
