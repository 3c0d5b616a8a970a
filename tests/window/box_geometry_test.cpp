#include "app/window/box_geometry.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

namespace bg = app::window::box_geometry;

glm::mat4 Box(const glm::vec3& centre, const glm::vec3& size, float turnDegrees = 0.0f) {
  return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), centre), glm::radians(turnDegrees), {0, 1, 0}), size);
}

TEST(BoxGeometry, DistanceIsExactForTurnedBoxesAndNeverTooLargeForSheared) {
  // A 2 × 1 × 4 box turned a quarter about y: x from 8 to 12, y from −0.5 to 0.5, z from −1 to 1.
  const glm::mat4 turned = Box({10, 0, 0}, {2, 1, 4}, 90.0f);
  EXPECT_NEAR(bg::DistanceAtLeast(turned, {10, 0, 3}), 2.0f, 1e-4f);   // beyond the 1 m half depth
  EXPECT_NEAR(bg::DistanceAtLeast(turned, {14, 0, 0}), 2.0f, 1e-4f);   // beyond the 2 m half length
  EXPECT_NEAR(bg::DistanceAtLeast(turned, {15, 4.5f, 0.5f}), 5.0f, 1e-4f);  // off an edge: 3 and 4
  EXPECT_EQ(bg::DistanceAtLeast(turned, {10.5f, 0, 0.5f}), 0.0f);      // inside
  // Sheared (a scaled parent with a turned child): only the surrounding sphere's bound, which is
  // never more than the true distance.
  const glm::mat4 sheared = glm::scale(glm::mat4(1.0f), {3, 1, 1}) * Box({0, 0, 0}, {1, 1, 1}, 45.0f);
  const glm::vec3 point(0, 5, 0);  // straight above: the true distance is 4.5
  EXPECT_GT(bg::DistanceAtLeast(sheared, point), 0.0f);
  EXPECT_LE(bg::DistanceAtLeast(sheared, point), 4.5f);
}

TEST(BoxGeometry, FootprintOfTheLargestBoxLyingOnAPlaneSeenFromAbove) {
  const glm::mat4 ground = Box({0, 0, 0}, {80, 1, 120});
  const glm::mat4 court = Box({0, 0.005f, 0}, {10, 0.01f, 20});
  const glm::mat4 line = Box({0, 0.012f, 0}, {0.08f, 0.01f, 20});   // on the court, not on the ground
  const glm::mat4 stand = Box({11, 1.2f, 0}, {2, 2.4f, 44});         // stands on it, smaller
  const glm::vec3 eye(0, 8, 20);
  const auto hole = bg::HiddenFootprint(ground, {line, stand, court}, eye, 0.02f);
  ASSERT_TRUE(hole.has_value());
  // The court's 10 × 20 m, 2 cm in from each edge, in the ground's unit square.
  EXPECT_NEAR(hole->x0 * 80.0f, -4.98f, 1e-3f);
  EXPECT_NEAR(hole->x1 * 80.0f, 4.98f, 1e-3f);
  EXPECT_NEAR(hole->z0 * 120.0f, -9.98f, 1e-3f);
  EXPECT_NEAR(hole->z1 * 120.0f, 9.98f, 1e-3f);
}

TEST(BoxGeometry, NothingIsCutWhereTheBoxMayNotHideThePlane) {
  const glm::mat4 ground = Box({0, 0, 0}, {80, 1, 120});
  const glm::vec3 above(0, 8, 20);
  struct Case {
    const char* what;
    glm::mat4 box;
    glm::vec3 eye;
  };
  const Case cases[] = {
      {"floating above the plane", Box({0, 0.5f, 0}, {10, 0.2f, 20}), above},
      {"wholly under the plane", Box({0, -0.5f, 0}, {10, 0.2f, 20}), above},
      {"turned off the plane's axes", Box({0, 0.005f, 0}, {10, 0.01f, 20}, 30.0f), above},
      {"the eye below its top", Box({0, 1.0f, 0}, {10, 2.0f, 20}), {0, 1.5f, 20}},
      {"the eye under the plane", Box({0, 0.005f, 0}, {10, 0.01f, 20}), {0, -3, 20}},
      {"thinner than the margin twice", Box({0, 0.005f, 0}, {0.03f, 0.01f, 20}), above},
  };
  for (const Case& c : cases) EXPECT_FALSE(bg::HiddenFootprint(ground, {c.box}, c.eye, 0.02f).has_value()) << c.what;
  // A box reaching through the plane still hides what of it lies inside; a tilted plane is
  // measured in its own axes.
  const glm::mat4 tilted = glm::rotate(glm::mat4(1.0f), glm::radians(20.0f), {1, 0, 0}) * ground;
  const glm::mat4 sunk = tilted * glm::scale(glm::translate(glm::mat4(1.0f), {0, 0.2f, 0}), {0.1f, 1.0f, 0.1f});
  EXPECT_TRUE(bg::HiddenFootprint(tilted, {sunk}, glm::vec3(tilted * glm::vec4(0, 10, 0, 1)), 0.02f).has_value());
}

}  // namespace
