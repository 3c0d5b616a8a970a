#include "engine/anim/animator_bool.h"

namespace engine {

// Out of line: the per-frame path is the handle comparison alone.
void AnimatorBool::Resolve(Animator& animator) {
  index_ = animator.BoolIndex(name_);
  of_ = animator.lifeHandle();
  resolved_ = true;
}

}  // namespace engine
