#pragma once
// Procedural clips: turns the animators' parameters into motion and visibility. Each animator's
// `clipSet` names the clips that apply to its object:
//
//   interface  "popup" (shown while "Show"), "bar" (shown while "Active", flashes on "Max"),
//              "flash" (shown for a moment after any trigger), "hide" (shown until "Hide"),
//              "fade" (full-screen cover: clears when the scene starts, covers after
//              "transition"), "pulse" (grows and flashes on any trigger), "fadeout" (gone after
//              "Fade"), "title" (pops in when the scene starts; bounces while "Won")
//   3D         "character" (idle breathing, run cycle while "Moving", the racket taken back as
//              the ball comes; on "Hit right" a forehand or backhand by the ball's side whose
//              racket meets the ball as the trigger fires, or a reach for a ball out of reach;
//              on "Serve" and "Power serve" a serve with toss for a ball held overhead, else a
//              stroke wound up to strike when the ball leaves at 0.28 s), "dance" (dance
//              "Type" 1 to 7, disbelief for 0; it moves the parent when the animator sits on an
//              empty child), "crowd" ("Cheer" and "Sad", blended by "CheeringType" and
//              "SadType", idle variant "Type"), "eyes" (blink), "ring" (pulses
//              unless "Paused"), "ball" (pops on "Grow"), "zoom" (narrows the camera after
//              "zoom"), and "popup", "flash", "hide" as above (a 3D "flash" pulses instead of
//              hiding)
//
// Interface clips run on the unscaled clock, so pop-ins stay brisk in slow motion and the pause
// panel still animates at time scale 0; 3D clips run on game time times the animator's speed, so
// a paused game freezes its characters. Character and dance clips pose a figure's joints (see
// FigureRig): the body never tilts as a whole; the head pieces follow the posed head and the
// racket sits in the right hand. A disabled animator plays nothing. Unknown clip sets do
// nothing.

#include <cstdint>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include "app/window/figure_rig.h"

namespace engine {
class Animator;
class Engine;
class GameObject;
}  // namespace engine

namespace app::window {

class ClipPlayer {
 public:
  struct Pose {
    glm::mat4 local{1.0f};  // applied inside the object's own transform
    bool hidden = false;
  };
  struct UiState {
    bool hidden = false;
    float alpha = 1.0f;
    float scale = 1.0f;  // about the element's centre
    float tint = 0.0f;   // 0 … 1 toward white
  };

  // Evaluates every animator of the scene for the frame about to be drawn.
  void Update(engine::Engine& engine);

  // The clip state of an object this frame, or null when no clip moves it.
  const Pose* PoseOf(const engine::GameObject& object) const;
  const UiState* UiOf(const engine::GameObject& object) const;
  // The joint pose of the figure whose root (or body) is this object, or null when no clip moves it.
  const FigureRig::Pose* FigureOf(const engine::GameObject& object) const;
  // Multiplies the field of view of a camera object ("zoom"); 1 without a zoom clip.
  float FieldOfViewScale(const engine::GameObject& cameraObject) const;

 private:
  // What the window has observed of one animator, on the unscaled clock.
  struct Track {
    double firstSeen = 0.0;
    std::string lastTrigger;
    int lastTriggerCount = 0;
    double anyTriggerAt = -1.0;  // when any trigger last fired (−1: never)
    std::unordered_map<std::string, int> counts;
    std::unordered_map<std::string, double> firedAt;
    bool boolValue = false;
    bool boolEverTrue = false;
    double boolChangedAt = -1.0;
    bool seen = false;
  };

  void Observe(Track& t, const engine::Animator& a, double now, bool firstSight);
  double ObservedTrigger(Track& t, const engine::Animator& a, const std::string& name, double now);
  void ObserveBool(Track& t, const engine::Animator& a, const std::string& name, double now, bool firstSight);
  bool EvaluateUi(Track& t, const engine::Animator& a, double now, bool firstSight, bool fullScreen, UiState& out);
  void Evaluate3d(const engine::Animator& a, double gameTime, uint64_t key);
  struct ClipClock;
  void EvaluateCharacter(const ClipClock& c);
  void EvaluateDance(const ClipClock& c);
  void EvaluateCrowd(const ClipClock& c);
  // The ball's place in the character's frame at the moment of its swing `at`, kept for the swing.
  glm::vec3 AimOf(const engine::GameObject& character, double at, uint64_t key);
  Pose& PoseFor(const engine::GameObject& object);
  // Poses the figure under `root` and seats its head pieces and racket on the posed joints.
  void PoseFigure(const engine::GameObject& root, const FigureRig::Pose& pose);

  std::unordered_map<uint64_t, Track> tracks_;
  std::unordered_map<const engine::GameObject*, Pose> poses_;
  std::unordered_map<const engine::GameObject*, UiState> ui_;
  std::unordered_map<const engine::GameObject*, float> fov_;
  std::unordered_map<const engine::GameObject*, FigureRig::Pose> figures_;
  // Where the ball was, in a character's own frame, when its last swing began (by animator).
  struct Aim {
    double at = -1.0;
    glm::vec3 ball{0.0f};
  };
  std::unordered_map<uint64_t, Aim> aims_;
  bool ballInPlay_ = false;
  glm::vec3 ball_{0.0f};
  glm::vec3 ballBefore_{0.0f};  // where the ball was in the frame drawn before
};

}  // namespace app::window
