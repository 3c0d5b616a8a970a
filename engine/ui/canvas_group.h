#pragma once
// Fades an interface subtree: its alpha multiplies every element below it.

#include "engine/scene/component.h"

namespace engine {

class CanvasGroup final : public Component {
 public:
  float alpha = 1.0f;
};

}  // namespace engine
