#pragma once
// Measures on the unit boxes the 3D view places its parts by: a part's model matrix maps the box
// [-0.5, 0.5]³ onto the space the part fills.

#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace app::window::box_geometry {

// How far `point` is from the model's box, at least: the exact distance when the box's edges meet
// at right angles (any rotation and scale), otherwise from the sphere around it. 0 inside.
float DistanceAtLeast(const glm::mat4& model, const glm::vec3& point);

// A rectangle of a flat surface's unit square, in its x–z coordinates.
struct SquareRect {
  float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
};

// A flat open surface (the unit square in the x–z plane of `surface`) and boxes that may lie on
// it. A box lies on it when it is square to the surface and reaches from the surface's plane (or
// below it) to above it. Seen from `eye`, above the box, whatever of the surface the box stands on
// is hidden behind it: every line of sight to it passes through the box first. Returns the
// footprint of the largest such box, shrunk by `margin` (world units) and cut to the square;
// nothing when no box lies on the surface or the eye is not above it.
std::optional<SquareRect> HiddenFootprint(const glm::mat4& surface, const std::vector<glm::mat4>& boxes,
                                          const glm::vec3& eye, float margin);

}  // namespace app::window::box_geometry
