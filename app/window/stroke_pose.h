#pragma once
// The strokes of a tennis figure, as joint poses laid over its run or rest pose: a forehand for a
// ball on the racket side, a backhand for one across the body, and a reach for a ball too far to
// meet. Every stroke winds up, meets the ball at its contact moment (the racket's head where the
// ball is) and follows through past the other shoulder; a reach lunges toward the ball with the
// arm low and the body leaning after it. No key pose holds both arms out level.
//
// Positions are in the figure's own frame (facing +z, the racket hand at +x, feet at y = 0).

#include <glm/glm.hpp>

#include "app/window/figure_rig.h"

namespace app::window {

class StrokePose {
 public:
  enum class Kind { Forehand, Backhand, Reach };

  // The stroke that meets a ball at `ball`.
  static Kind KindFor(const glm::vec3& ball);
  // Lays the wind-up toward a ball at `ball` over `pose`, by `amount` (0 … 1).
  static void WindUp(FigureRig::Pose& pose, const glm::vec3& ball, float amount);
  // Lays the stroke over `pose` `t` seconds after contact with a ball at `ball`: wound up at
  // t ≤ −kSwingIn, at the ball at t = 0, through to the finish and back to `pose` by kDone.
  static void Swing(FigureRig::Pose& pose, const glm::vec3& ball, float t);

  static constexpr float kSwingIn = 0.06f;  // from the wind-up to the ball
  static constexpr float kDone = 0.6f;
};

}  // namespace app::window
