/*
 * Counts an accepted press before its handler runs, so the handler already sees it in
 * clickCount().
 */
#include "engine/ui/button.h"

#include "engine/scene/game_object.h"

namespace engine {

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled() || gameObject().destroyed()) return false;
  ++clicks_;
  if (onClick) onClick();
  return true;
}

}  // namespace engine
