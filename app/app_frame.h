#pragma once
// AppFrame: the application's frame, one for every front end: the headless runner, the window
// (playing or replaying), the benchmarks, and a browser's animation-frame loop. A front end reads
// its input, then calls Run once a frame; what Run does and in which order is written here alone.
//
// Run never waits, sleeps or loops: one call is one frame, so a loop driven from outside (one
// call per animation frame) runs the same frames as a loop of its own that holds a rate.
// Main thread only; the engine (and the start-up, when given) outlive the frame.

namespace engine {
class Engine;
}

namespace app {

class BootStart;

class AppFrame {
 public:
  // `boot`: the start-up through the boot scene, pumped for as long as the frame lives (after the
  // start-up the module's timers and the interface's tweens still run on it); null when the game
  // starts without it.
  explicit AppFrame(engine::Engine& engine, BootStart* boot = nullptr) : engine_(engine), boot_(boot) {}

  // One frame of `seconds` of real time:
  //   1. the services: what their SDK threads handed over, and their stepped clock, so that an
  //      advert that became ready is seen by this frame's game code;
  //   2. the start-up road: its main-thread queue, timers and interface tweens;
  //   3. the engine's frame (input, physics, updates, drawing, removals, scene switch).
  void Run(double seconds);

  engine::Engine& engine() const { return engine_; }

 private:
  engine::Engine& engine_;
  BootStart* boot_;
};

}  // namespace app
