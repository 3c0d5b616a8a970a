/*
 * Answers two geometric questions about boxes given as model matrices, without keeping any state.
 * Both read the first three matrix columns as the box's edges, whose lengths are its sizes, and
 * the fourth as its centre. Both first ask whether those edges are at right angles: the distance
 * falls back to a sphere if not, while the footprint search gives up.
 */
#include "app/window/box_geometry.h"

#include <algorithm>
#include <cmath>

namespace app::window::box_geometry {

namespace {

// Whether the three columns are at right angles to one another, none of them zero.
bool Square(const glm::vec3 (&axes)[3]) {
  // Relative to the edge lengths, so it bounds the cosine of the angle whatever the scale.
  constexpr float kTolerance = 1e-4f;
  for (int i = 0; i < 3; ++i) {
    if (glm::dot(axes[i], axes[i]) <= 1e-20f) return false;
    for (int j = i + 1; j < 3; ++j)
      if (std::abs(glm::dot(axes[i], axes[j])) > kTolerance * glm::length(axes[i]) * glm::length(axes[j])) return false;
  }
  return true;
}

}  // namespace

float DistanceAtLeast(const glm::mat4& model, const glm::vec3& point) {
  const glm::vec3 axes[3] = {glm::vec3(model[0]), glm::vec3(model[1]), glm::vec3(model[2])};
  const glm::vec3 d = point - glm::vec3(model[3]);
  if (!Square(axes)) {
    const float radius = 0.5f * std::sqrt(glm::dot(axes[0], axes[0]) + glm::dot(axes[1], axes[1]) + glm::dot(axes[2], axes[2]));
    return std::max(glm::length(d) - radius, 0.0f);
  }
  float squared = 0.0f;
  for (const glm::vec3& axis : axes) {
    const float length = glm::length(axis);
    // The point's distance from the centre along this edge, less half the edge: with an edge of 2
    // and a point 3 along it, 2 remain. Inside the slab the result is 0.
    const float outside = std::max(std::abs(glm::dot(d, axis)) / length - 0.5f * length, 0.0f);
    squared += outside * outside;
  }
  return std::sqrt(squared);
}

std::optional<SquareRect> HiddenFootprint(const glm::mat4& surface, const std::vector<glm::mat4>& boxes,
                                          const glm::vec3& eye, float margin) {
  const glm::vec3 surfaceAxes[3] = {glm::vec3(surface[0]), glm::vec3(surface[1]), glm::vec3(surface[2])};
  // This also rules out a zero column, with which the matrix could not be inverted.
  if (!Square(surfaceAxes)) return std::nullopt;
  const glm::mat4 toSurface = glm::inverse(surface);
  const glm::vec3 eyeLocal(toSurface * glm::vec4(eye, 1.0f));
  // A hair of the surface's own height: what "on its plane" allows for rounding.
  constexpr float kOnPlane = 1e-4f;
  std::optional<SquareRect> best;
  float bestArea = 0.0f;
  for (const glm::mat4& box : boxes) {
    // In the surface's own space its square spans -0.5 to 0.5 in x and z at y = 0, whatever its
    // size in the world.
    const glm::mat4 local = toSurface * box;
    // Each of the box's edges along one of the surface's axes: its half extent along each axis.
    glm::vec3 half(0.0f);
    bool square = true;
    for (int c = 0; c < 3 && square; ++c) {
      const glm::vec3 edge(local[c]);
      const glm::vec3 size = glm::abs(edge);
      const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
      // The first test stops two edges from claiming the same axis. A quarter turn about the
      // normal passes; on a square surface a turn of 45 degrees fails, as two components are then
      // equally large.
      square = half[axis] == 0.0f && size[axis] > 0.0f && size[(axis + 1) % 3] <= 1e-5f * size[axis] &&
               size[(axis + 2) % 3] <= 1e-5f * size[axis];
      half[axis] = 0.5f * size[axis];
    }
    if (!square) continue;
    const glm::vec3 centre(local[3]);
    const float bottom = centre.y - half.y, top = centre.y + half.y;
    if (bottom > kOnPlane || top <= kOnPlane || eyeLocal.y <= top) continue;
    // World units become surface units: a margin of 0.1 on a surface 4 wide is 0.025.
    const float mx = margin / glm::length(surfaceAxes[0]), mz = margin / glm::length(surfaceAxes[2]);
    SquareRect r{std::max(centre.x - half.x + mx, -0.5f), std::max(centre.z - half.z + mz, -0.5f),
                 std::min(centre.x + half.x - mx, 0.5f), std::min(centre.z + half.z - mz, 0.5f)};
    const float area = (r.x1 - r.x0) * (r.z1 - r.z0);
    // Both widths are tested because two negative ones would multiply to a positive area. Of equal
    // areas the first box stays.
    if (r.x1 > r.x0 && r.z1 > r.z0 && area > bestArea) {
      best = r;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace app::window::box_geometry
