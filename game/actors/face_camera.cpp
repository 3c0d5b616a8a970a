/*
 * Each update searches the scene again and stores nothing, so a camera that is enabled, disabled
 * or replaced is picked up the next time, at the cost of a search per object.
 */
#include "game/actors/face_camera.h"

#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace game {

namespace {
engine::Camera* MainCamera(const engine::Scene& scene) {
  for (engine::Camera* camera : scene.FindObjectsOfType<engine::Camera>())
    if (camera->enabled()) return camera;
  return nullptr;
}
}  // namespace

void FaceCamera::Update() {
  const engine::Camera* camera = MainCamera(scene());
  if (!camera) return;
  transform().LookAt(camera->gameObject().transform().position());
}

}  // namespace game
