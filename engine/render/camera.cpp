/*
 * Builds left-handed view and projection matrices from the object's transform and the lens fields,
 * then chains them to map world points to pixels.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/game_object.h"

namespace engine {

glm::mat4 Camera::view() const {
  const Transform& t = gameObject().transform();
  const Vec3 eye = t.position();
  return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::projection(float aspect) const {
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world, int w, int h) const {
  const glm::vec4 clip = projection(static_cast<float>(w) / static_cast<float>(h)) * view() * glm::vec4(world, 1.0f);
  // A point level with the eye has no projection; behind it w is negative, and so is the returned
  // z.
  if (clip.w == 0.0f) return {0, 0, 0};
  const Vec3 ndc = Vec3(clip) / clip.w;
  return {(ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h, clip.w};
}

}  // namespace engine
