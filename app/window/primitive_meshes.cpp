/*
 * Builds primitive meshes on demand, uploads them and keeps them in two caches. Get reduces shape,
 * detail and capsule proportion to an integer key; PlaneWithHole uses the four edges of the hole,
 * and ReleaseUnusedHoles sweeps that second cache. The references handed out stay valid until
 * their entry is erased, since std::map does not move its elements. All of this needs a current GL
 * context, the destructor included.
 */
#include "app/window/primitive_meshes.h"

#include <algorithm>
#include <cmath>

namespace app::window {

using engine::PrimitiveShape;

namespace {
constexpr int kCapsuleKeyBase = 1000;
// Well above the largest capsule key, 1000 + 32, so detail levels cannot collide. A capsule of
// step 16 at Coarse has the key 1000 + 16 + 200000 = 201016.
constexpr int kDetailKey = 100000;  // times the detail level, added to the key
constexpr float kCapsuleSteps = 64.0f;  // proportion steps of the capsule cache
}  // namespace

void PrimitiveMeshes::Mesh::Draw() const {
  glBindVertexArray(vao);
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
}

// The instance attributes are set anew on each call, because the vertex array remembers the buffer
// they were last pointed at and a batch may bring another.
void PrimitiveMeshes::Mesh::DrawInstances(GLuint instanceBuffer, GLsizei count) const {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  // A mat4 attribute takes four locations, one per column, each 16 bytes after the last.
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(kInstanceModel + c);
    glVertexAttribPointer(kInstanceModel + c, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Instance, model) + c * sizeof(glm::vec4)));
    // Divisor 1 advances the attribute once per copy instead of once per vertex.
    glVertexAttribDivisor(kInstanceModel + c, 1);
  }
  glEnableVertexAttribArray(kInstanceColour);
  glVertexAttribPointer(kInstanceColour, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Instance, colour)));
  glVertexAttribDivisor(kInstanceColour, 1);
  glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, count);
}

PrimitiveMeshes::~PrimitiveMeshes() {
  for (auto& [key, m] : meshes_) Release(m);
  for (auto& [key, h] : holed_) Release(h.mesh);
}

// The names in the struct are not reset, so the caller has to drop the entry afterwards.
void PrimitiveMeshes::Release(Mesh& m) {
  glDeleteBuffers(1, &m.vbo);
  glDeleteBuffers(1, &m.ebo);
  glDeleteVertexArrays(1, &m.vao);
}

const PrimitiveMeshes::Mesh& PrimitiveMeshes::PlaneWithHole(const box_geometry::SquareRect& hole) {
  // Edges are compared exactly, so a hole that moves by the smallest amount gets a new mesh.
  const std::array<float, 4> key{hole.x0, hole.z0, hole.x1, hole.z1};
  auto it = holed_.find(key);
  if (it == holed_.end())
    it = holed_.emplace(key, Holed{Upload(MeshBuilder::PlaneWithHole(hole.x0, hole.z0, hole.x1, hole.z1))}).first;
  it->second.used = true;
  return it->second.mesh;
}

// A mesh outlives the first call after its last use, which clears the mark, and is freed by the
// second.
void PrimitiveMeshes::ReleaseUnusedHoles() {
  for (auto it = holed_.begin(); it != holed_.end();) {
    if (it->second.used) {
      it->second.used = false;
      ++it;
    } else {
      Release(it->second.mesh);
      it = holed_.erase(it);
    }
  }
}

PrimitiveMeshes::Mesh PrimitiveMeshes::Upload(const MeshData& data) {
  Mesh m;
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.ebo);
  // The index buffer binding is stored in the vertex array, so it must be made while that is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  // Unbound so that a later index buffer binding does not change this mesh.
  glBindVertexArray(0);
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  m.data = data;
  return m;
}

const PrimitiveMeshes::Mesh& PrimitiveMeshes::Get(PrimitiveShape shape, const glm::vec3& size, Detail detail) {
  int key = static_cast<int>(shape);
  float capHeight = 0.0f;
  if (shape == PrimitiveShape::Capsule) {
    const float width = std::max(std::abs(size.x), std::abs(size.z));
    // The floor keeps a flat capsule from dividing by zero.
    const float height = std::max(std::abs(size.y), 1e-4f);
    // Width 1 and height 3 give 0.167, which is step 11 after rounding. At 0.5 the two ends fill
    // the whole height; the lower bound keeps the step at 1 or more.
    capHeight = std::clamp(0.5f * width / height, 1.0f / kCapsuleSteps, 0.5f);
    const int step = static_cast<int>(std::lround(capHeight * kCapsuleSteps));
    key = kCapsuleKeyBase + step;
    // The mesh is built from the rounded proportion, so it does not depend on which size asked for
    // this key first.
    capHeight = static_cast<float>(step) / kCapsuleSteps;
  }
  key += static_cast<int>(detail) * kDetailKey;
  auto it = meshes_.find(key);
  if (it != meshes_.end()) return it->second;
  MeshData data;
  switch (shape) {
    case PrimitiveShape::Box: data = MeshBuilder::Box(); break;
    case PrimitiveShape::Sphere: {
      // Indexed by Detail, so the order must follow the enum from Full to Distant.
      static constexpr int kSegments[] = {22, 14, 8, 6}, kRings[] = {14, 9, 6, 4};
      data = MeshBuilder::Sphere(kSegments[static_cast<int>(detail)], kRings[static_cast<int>(detail)]);
      break;
    }
    case PrimitiveShape::Cylinder: {
      static constexpr int kSegments[] = {22, 14, 8, 6};
      data = MeshBuilder::Cylinder(kSegments[static_cast<int>(detail)]);
      break;
    }
    case PrimitiveShape::Capsule: {
      static constexpr int kSegments[] = {18, 12, 6, 5}, kCapRings[] = {6, 4, 2, 1};
      data = MeshBuilder::Capsule(capHeight, kSegments[static_cast<int>(detail)], kCapRings[static_cast<int>(detail)]);
      break;
    }
    case PrimitiveShape::Plane: data = MeshBuilder::Plane(); break;
    case PrimitiveShape::Quad: data = MeshBuilder::Quad(); break;
    case PrimitiveShape::Cone: data = MeshBuilder::Cone(); break;
    case PrimitiveShape::Torus: data = MeshBuilder::Torus(); break;
  }
  return meshes_.emplace(key, Upload(data)).first->second;
}

}  // namespace app::window
