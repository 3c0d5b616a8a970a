/*
 * Copies the transform's x and y to the element's UiRect in LateUpdate, after the frame's Update
 * calls; z is ignored.
 */
#include "game/progress/ui_follow_transform.h"

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/ui_rect.h"

namespace game {

void UiFollowTransform::LateUpdate() {
  auto* rect = gameObject().GetComponent<engine::UiRect>();
  if (!rect) return;
  const engine::Vec3 p = transform().position();
  rect->anchor = {0.0f, 0.0f};
  rect->offset = {p.x, p.y};
}

}  // namespace game
