/*
 * Builds indexed triangle meshes of simple shapes around the origin, reaching from −0.5 to 0.5
 * along the axes they extend in, so a model matrix's scale is directly the size of the thing.
 * Sphere, cylinder, capsule and cone are profiles that AddLathe turns about the y axis, with
 * AddDisc closing flat ends; the torus lays out its own grid, and the flat-sided shapes list their
 * corners. Segment and ring counts are used as divisors and must be positive.
 */
#include "app/window/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace app::window {

namespace {
constexpr float kPi = 3.14159265358979f;
// A ring of a lathe this close to the axis is a pole (sin π is not quite 0 in floats).
constexpr float kPole = 1e-6f;

void AddQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // The corners go round the quad in order; both triangles share the diagonal a–c and keep that
  // direction of winding.
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A disc at height y facing up (+1) or down (−1).
void AddDisc(MeshData& m, float y, float facing, int segments) {
  const auto centre = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({{0.0f, y, 0.0f}, {0.0f, facing, 0.0f}});
  // The rim's last vertex repeats the first, so a + 1 needs no wrap-around. Four segments give 1 +
  // 5 vertices and 12 indices.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    m.vertices.push_back({{0.5f * std::cos(a), y, 0.5f * std::sin(a)}, {0.0f, facing, 0.0f}});
  }
  for (int i = 0; i < segments; ++i) {
    const uint32_t a = centre + 1 + static_cast<uint32_t>(i);
    // Seen from above, increasing angles run clockwise, so a disc facing up takes its rim
    // backwards to wind counter-clockwise from its visible side.
    if (facing > 0.0f)
      m.indices.insert(m.indices.end(), {centre, a + 1, a});
    else
      m.indices.insert(m.indices.end(), {centre, a, a + 1});
  }
}

// Rings of vertices around the y axis: ring r has radius radii[r], height heights[r] and normal
// normals[r] (in the x-y half plane, rotated about y).
void AddLathe(MeshData& m, const std::vector<float>& radii, const std::vector<float>& heights,
              const std::vector<glm::vec2>& normals, int segments) {
  // Indices start after what the mesh already holds, so several parts can share one mesh. The
  // triangles face outwards only if the rings are given from the bottom up.
  const auto base = static_cast<uint32_t>(m.vertices.size());
  const int rings = static_cast<int>(radii.size());
  for (int r = 0; r < rings; ++r) {
    for (int i = 0; i <= segments; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
      const float c = std::cos(a), s = std::sin(a);
      const glm::vec3 n = glm::normalize(glm::vec3(normals[r].x * c, normals[r].y, normals[r].x * s));
      m.vertices.push_back({{radii[r] * c, heights[r], radii[r] * s}, n});
    }
  }
  const auto stride = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r + 1 < rings; ++r)
    for (int i = 0; i < segments; ++i) {
      const uint32_t a = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(i);
      // At a pole (a ring of no radius) one of the quad's two triangles has no area: it is left out.
      if (std::abs(radii[r]) > kPole) m.indices.insert(m.indices.end(), {a, a + 1 + stride, a + 1});
      // This triangle has two corners on the upper ring and vanishes when that one is the pole;
      // the one before has two on the lower ring.
      if (std::abs(radii[r + 1]) > kPole) m.indices.insert(m.indices.end(), {a, a + stride, a + 1 + stride});
    }
}
}  // namespace

MeshData MeshBuilder::Box() {
  MeshData m;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Each face has four vertices of its own, 24 in all, because a shared corner could not hold
  // three different normals.
  for (const glm::vec3& n : normals) {
    // Two axes spanning the face.
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    // u is chosen across n, so the product is never zero. u × v gives n again, which makes the
    // corner order below counter-clockwise from outside.
    const glm::vec3 v = glm::cross(n, u);
    const auto base = static_cast<uint32_t>(m.vertices.size());
    const glm::vec3 c = n * 0.5f;
    m.vertices.push_back({c - u * 0.5f - v * 0.5f, n});
    m.vertices.push_back({c + u * 0.5f - v * 0.5f, n});
    m.vertices.push_back({c + u * 0.5f + v * 0.5f, n});
    m.vertices.push_back({c - u * 0.5f + v * 0.5f, n});
    AddQuad(m, base, base + 1, base + 2, base + 3);
  }
  return m;
}

MeshData MeshBuilder::Sphere(int segments, int rings) {
  MeshData m;
  std::vector<float> radii, heights;
  std::vector<glm::vec2> normals;
  for (int r = 0; r <= rings; ++r) {
    // Runs from the bottom pole to the top one, the order AddLathe needs. With 4 rings, r = 1 is
    // 45°: radius 0.354 at height −0.354.
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
    radii.push_back(0.5f * std::sin(phi));
    heights.push_back(-0.5f * std::cos(phi));
    normals.push_back({std::sin(phi), -std::cos(phi)});
  }
  AddLathe(m, radii, heights, normals, segments);
  return m;
}

MeshData MeshBuilder::Cylinder(int segments) {
  MeshData m;
  // The side's normals are horizontal and the discs bring their own rim vertices, which keeps the
  // edges sharp under lighting.
  AddLathe(m, {0.5f, 0.5f}, {-0.5f, 0.5f}, {{1, 0}, {1, 0}}, segments);
  AddDisc(m, 0.5f, 1.0f, segments);
  AddDisc(m, -0.5f, -1.0f, segments);
  return m;
}

MeshData MeshBuilder::Capsule(float capHeight, int segments, int capRings) {
  // At 0.5 the two caps meet and no straight wall is left; more would make them overlap. The lower
  // bound keeps k * k from being a zero divisor in the normals.
  const float k = std::clamp(capHeight, 0.01f, 0.5f);
  MeshData m;
  std::vector<float> radii, heights;
  std::vector<glm::vec2> normals;
  // The ends are half ellipsoids with radii 0.5 across and k tall; their normals follow the
  // ellipsoid's gradient so that they are right once the shape is scaled.
  auto capRing = [&](float phi, float centreY) {
    const float x = 0.5f * std::sin(phi), y = -k * std::cos(phi);
    radii.push_back(x);
    heights.push_back(centreY + y);
    normals.push_back(glm::normalize(glm::vec2(x / 0.25f, y / (k * k))));
  };
  // This loop ends and the next one begins at the full radius, and AddLathe joins those two rings
  // into the straight wall. For k = 0.25 it runs from −0.25 to 0.25.
  for (int r = 0; r <= capRings; ++r) capRing(0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings), -0.5f + k);
  for (int r = 0; r <= capRings; ++r)
    capRing(0.5f * kPi + 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings), 0.5f - k);
  AddLathe(m, radii, heights, normals, segments);
  return m;
}

MeshData MeshBuilder::Plane() {
  MeshData m;
  const glm::vec3 n(0, 1, 0);
  m.vertices = {{{-0.5f, 0, -0.5f}, n}, {{0.5f, 0, -0.5f}, n}, {{0.5f, 0, 0.5f}, n}, {{-0.5f, 0, 0.5f}, n}};
  // Wound counter-clockwise as seen from above, the side the normal points to.
  m.indices = {0, 2, 1, 0, 3, 2};
  return m;
}

MeshData MeshBuilder::PlaneWithHole(float x0, float z0, float x1, float z1) {
  MeshData m;
  const glm::vec3 n(0, 1, 0);
  // Cuts the plane into 3 × 3 cells on a 4 × 4 grid of vertices and leaves out the middle one.
  // Needs −0.5 ≤ x0 ≤ x1 ≤ 0.5, and the same for z; otherwise cells would overlap or turn over.
  const float xs[4] = {-0.5f, x0, x1, 0.5f}, zs[4] = {-0.5f, z0, z1, 0.5f};
  for (float z : zs)
    for (float x : xs) m.vertices.push_back({{x, 0, z}, n});
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t col = 0; col < 3; ++col) {
      if (row == 1 && col == 1) continue;
      // Wound as the plane's own two triangles.
      const uint32_t a = row * 4 + col, b = a + 1, c = a + 5, d = a + 4;
      m.indices.insert(m.indices.end(), {a, c, b, a, d, c});
    }
  return m;
}

MeshData MeshBuilder::Quad() {
  MeshData m;
  const glm::vec3 n(0, 0, -1);
  m.vertices = {{{-0.5f, -0.5f, 0}, n}, {{0.5f, -0.5f, 0}, n}, {{0.5f, 0.5f, 0}, n}, {{-0.5f, 0.5f, 0}, n}};
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

MeshData MeshBuilder::Cone(int segments) {
  MeshData m;
  // The side goes in by 0.5 while rising by 1, and (1, 0.5) is perpendicular to (−0.5, 1). The tip
  // has one vertex per angle, each with its own normal.
  const glm::vec2 n = glm::normalize(glm::vec2(1.0f, 0.5f));
  AddLathe(m, {0.5f, 0.0f}, {-0.5f, 0.5f}, {n, n}, segments);
  AddDisc(m, -0.5f, -1.0f, segments);
  return m;
}

MeshData MeshBuilder::Torus(int segments, int sides) {
  // The tube's section is an ellipse, thin across and tall: radii run from 0.38 to 0.5, while the
  // height takes the full −0.5 to 0.5.
  constexpr float kMajor = 0.44f, kTube = 0.06f, kHalfHeight = 0.5f;
  MeshData m;
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
    for (int j = 0; j <= sides; ++j) {
      const float b = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
      const float out = std::cos(b), up = std::sin(b);
      const glm::vec3 p = dir * (kMajor + kTube * out) + glm::vec3(0.0f, kHalfHeight * up, 0.0f);
      // Dividing by the ellipse's half axes gives its gradient direction; the plain (out, up)
      // would be right only for a circular tube.
      const glm::vec3 n = glm::normalize(dir * (out / kTube) + glm::vec3(0.0f, up / kHalfHeight, 0.0f));
      m.vertices.push_back({p, n});
    }
  }
  const auto stride = static_cast<uint32_t>(sides + 1);
  for (int i = 0; i < segments; ++i)
    for (int j = 0; j < sides; ++j) {
      const uint32_t a = static_cast<uint32_t>(i) * stride + static_cast<uint32_t>(j);
      AddQuad(m, a, a + 1, a + stride + 1, a + stride);
    }
  return m;
}

}  // namespace app::window
