#pragma once
// Geometry of the unit primitive shapes, centred on the origin, that a MeshRenderer scales by
// its size: box 1 × 1 × 1; sphere, cylinder and capsule 1 across and 1 tall; plane 1 × 1 in x-z
// facing +y; quad 1 × 1 in x-y facing −z; cone with its base at y = −0.5; torus 1 across, with a
// flat tube whose height is the shape's height. Triangles wind counter-clockwise seen from outside.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace app::window {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

class MeshBuilder {
 public:
  static MeshData Box();
  static MeshData Sphere(int segments = 22, int rings = 14);
  static MeshData Cylinder(int segments = 22);
  // A capsule whose round ends stay round once scaled: `capHeight` is the height of each end in
  // unit space (half the width divided by the height, at most 0.5).
  static MeshData Capsule(float capHeight, int segments = 18, int capRings = 6);
  static MeshData Plane();
  // The plane without the rectangle [x0, x1] × [z0, z1] (inside its square): eight rectangles on
  // one grid of vertices, so that neighbours share their edges exactly.
  static MeshData PlaneWithHole(float x0, float z0, float x1, float z1);
  static MeshData Quad();
  static MeshData Cone(int segments = 22);
  static MeshData Torus(int segments = 36, int sides = 10);
};

}  // namespace app::window
