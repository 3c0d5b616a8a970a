#pragma once
// The jointed figure drawn for every renderer with a figure's four clothes slots (pants, shirt,
// skin, shoes): a small skeleton whose joints a Pose turns, and the parts hung on its bones.
//
// Two forms share the skeleton: a standing tennis figure (renderers 1.5 units tall or more: feet
// at the bottom of the renderer, head centre 1.7 above them at full height, its right hand at +x
// where the racket is held), and a cheaper seated form for the crowd and the umpire (torso, head
// and arms, head centre where the seated figure's eyes are, at 1 above the renderer's centre for
// a 1.1 tall renderer). Both face +z. Figure space: the renderer's frame, scaled so that the
// standing figure is 1.9 tall and the seated one 1.1.

#include <functional>

#include <glm/glm.hpp>

#include "engine/render/mesh_renderer.h"

namespace engine {
class GameObject;
}

namespace app::window {

class FigureRig {
 public:
  enum class Form { Standing, Seated };

  // Joint angles in degrees; zero everywhere is the rest pose (arms hanging a little out, legs
  // straight). Arms: index 0 right, 1 left.
  struct Arm {
    float raise = 0.0f;   // forward (+) or back (−) about the shoulder's side axis
    float spread = 0.0f;  // out to the side, away from the body
    float sweep = 0.0f;   // then about the vertical: toward the front (+)
    float elbow = 0.0f;   // bend, 0 straight
  };
  struct Leg {
    float swing = 0.0f;  // forward (+) or back (−) at the hip
    float knee = 0.0f;   // bend, 0 straight
  };
  struct Pose {
    float chestTwist = 0.0f;  // about the spine
    float chestLean = 0.0f;   // forward (+)
    float chestSide = 0.0f;   // toward the figure's right (+)
    float headNod = 0.0f;     // down (+)
    float headTurn = 0.0f;
    float breath = 0.0f;      // 0 … 1: the chest rises and widens a little
    Arm arms[2];
    Leg legs[2];
  };

  enum Joint { kPelvis, kChest, kHead, kUpperArm, kLowerArm = kUpperArm + 2, kHand = kLowerArm + 2,
               kThigh = kHand + 2, kShin = kThigh + 2, kJointCount = kShin + 2 };
  struct Skeleton {
    glm::mat4 joints[kJointCount];  // figure space; each joint's origin at its pivot
  };
  // The colour a part takes: one of the renderer's four slots, or the figure's own eye colours.
  enum class Paint { Pants, Shirt, Skin, Shoes, EyeDark, EyeWhite };
  struct Part {
    glm::mat4 model;  // unit primitive to figure space
    engine::PrimitiveShape shape;
    glm::vec3 size;   // the shape's extents, for meshes that depend on proportion
    Paint paint;
  };

  static Form FormOf(const glm::vec3& rendererSize) { return rendererSize.y >= 1.5f ? Form::Standing : Form::Seated; }
  // Figure space to the renderer object's frame.
  static glm::mat4 FigureFrame(const engine::MeshRenderer& body);

  static Skeleton Solve(const Pose& pose, Form form);
  // Calls `emit` for every part of the figure in its pose.
  static void Parts(const Skeleton& skeleton, Form form, const std::function<void(const Part&)>& emit);

  // The racket held in the right hand: racket space (its grip 0.3 below its origin, the head up
  // along +y, the face across x) to figure space.
  static glm::mat4 RacketInHand(const Skeleton& skeleton);
  // The rest pose with breathing, for figures no clip moves.
  static Pose Idle(float seconds, float phase);
  // The phase of a figure's breathing: its own, and the same in every run of the same game.
  static float IdlePhase(const engine::GameObject& figure);
};

}  // namespace app::window
