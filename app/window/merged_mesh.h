#pragma once
// Many copies of primitive meshes, each placed by its own model matrix and painted in one colour,
// gathered into one vertex buffer in world space and drawn in one call. Drawing many small
// things this way costs one draw's set-up instead of one per thing; the vertices are the same.
//
// Vertex attributes: 0 position and 1 normal (world space), PrimitiveMeshes::kInstanceColour the
// colour, per vertex. The normal is the model's inverse transpose applied to the mesh's normal,
// unnormalised, exactly as the per-item path gives it to the shader. Triangles keep the mesh's
// winding seen from outside, mirroring models included.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/gl_api.h"
#include "app/window/mesh_builder.h"

namespace app::window {

class MergedMesh {
 public:
  MergedMesh() = default;
  ~MergedMesh();
  MergedMesh(const MergedMesh&) = delete;
  MergedMesh& operator=(const MergedMesh&) = delete;

  void Clear();
  // Appends a copy of `mesh` placed by `model`, in `colour`.
  void Add(const MeshData& mesh, const glm::mat4& model, const glm::vec4& colour);
  bool empty() const { return indices_.empty(); }
  // Indices on the GPU, drawn by Draw().
  GLsizei indexCount() const { return uploaded_; }
  // Hands what was added since the last Clear to the GPU. Needs a current GL context.
  void Upload();
  // Draws what was last uploaded with the program in use.
  void Draw() const;

 private:
  struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec4 colour;
  };

  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
  GLsizei uploaded_ = 0;  // indices on the GPU
};

}  // namespace app::window
