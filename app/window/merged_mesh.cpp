/*
 * Gathers placed copies of meshes on the CPU and draws them as one indexed triangle list. Clear
 * and Add touch only the vectors; Upload copies them to the GPU and Draw uses the last copy, so
 * changes show only after another Upload.
 */
#include "app/window/merged_mesh.h"

#include <cstddef>

#include "app/window/primitive_meshes.h"

namespace app::window {

MergedMesh::~MergedMesh() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ebo_) glDeleteBuffers(1, &ebo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void MergedMesh::Clear() {
  vertices_.clear();
  indices_.clear();
}

void MergedMesh::Add(const MeshData& mesh, const glm::mat4& model, const glm::vec4& colour) {
  // A mesh's indices count from 0, so they are shifted past the vertices already stored: after a
  // 24-vertex mesh, index 0 becomes 24.
  const auto base = static_cast<uint32_t>(vertices_.size());
  // Needs an invertible model. Stretching x by 2 turns the normal (1, 0, 0) into (0.5, 0, 0).
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
  for (const MeshVertex& v : mesh.vertices)
    vertices_.push_back({glm::vec3(model * glm::vec4(v.position, 1.0f)), normalMatrix * v.normal, colour});
  // A mirroring model turns the winding over: it is turned back, so that what faces out winds
  // counter-clockwise whatever the model.
  if (glm::determinant(glm::mat3(model)) >= 0.0f) {
    for (const uint32_t i : mesh.indices) indices_.push_back(base + i);
  } else {
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
      indices_.insert(indices_.end(), {base + mesh.indices[t], base + mesh.indices[t + 2], base + mesh.indices[t + 1]});
  }
}

void MergedMesh::Upload() {
  if (!vao_) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(PrimitiveMeshes::kInstanceColour);
    glVertexAttribPointer(PrimitiveMeshes::kInstanceColour, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, colour)));
  }
  glBindVertexArray(vao_);
  uploaded_ = static_cast<GLsizei>(indices_.size());
  // uploaded_ is already 0 here, so Draw skips whatever the buffers still hold.
  if (uploaded_ == 0) return;
  // The array buffer binding is not part of the vertex array object and is made again; the index
  // buffer's is, and comes back with vao_.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)), indices_.data(),
               GL_STREAM_DRAW);
}

void MergedMesh::Draw() const {
  if (uploaded_ == 0) return;
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, uploaded_, GL_UNSIGNED_INT, nullptr);
}

}  // namespace app::window
