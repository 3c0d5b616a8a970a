#pragma once
// Draws one frame of the engine into an off-screen image: motion clips and particles first,
// then the 3D view, then the interface on top. It is the engine's drawing step.

#include <cstdint>
#include <string>
#include <vector>

#include "app/window/clip_player.h"
#include "app/window/interface_layout.h"
#include "app/window/interface_view.h"
#include "app/window/particle_field.h"
#include "app/window/render_target.h"
#include "app/window/scene_view.h"

namespace engine {
class Button;
class Engine;
}  // namespace engine

namespace app::window {

class FrameRenderer {
 public:
  struct Timings {
    double scene = 0.0;      // seconds: clips, particles and the 3D view
    double interface = 0.0;  // seconds: layout, fonts and the interface
  };

  FrameRenderer(uint64_t seed, std::string fontPath) : particles_(seed), ui_(std::move(fontPath)) {}

  // Needs the window's GL context.
  bool Init(std::string& error);
  // Draws the engine's current frame at its screen size. With `finish` the GPU work is waited
  // for, so that the timings include it; with `timePasses` too, each pass of the 3D view is
  // waited for and timed (sceneView().passTimes()), which costs some of the drivers' overlap.
  void Draw(engine::Engine& engine, bool finish = false, bool timePasses = false);
  // The button to draw pushed in.
  void SetPressed(const engine::Button* button) { pressed_ = button; }

  const RenderTarget& target() const { return target_; }
  const InterfaceLayout& layout() const { return layout_; }
  const SceneView& sceneView() const { return scene_; }
  SceneView& sceneView() { return scene_; }
  const ClipPlayer& clips() const { return clips_; }
  const ParticleField& particles() const { return particles_; }
  const InterfaceView& interfaceView() const { return ui_; }
  InterfaceView& interfaceView() { return ui_; }
  const Timings& timings() const { return timings_; }

 private:
  ClipPlayer clips_;
  ParticleField particles_;
  SceneView scene_;
  InterfaceLayout layout_;
  InterfaceView ui_;
  RenderTarget target_;
  const engine::Button* pressed_ = nullptr;
  Timings timings_;
};

}  // namespace app::window
