#pragma once
// How `zeph play` runs: the window, the data folder, and the unattended modes used for
// screenshots and measurements.

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Engine;
}

namespace app::window {

struct WindowOptions {
  // Window size in pixels; the interface's design resolution (1080 × 1920) is scaled to fit.
  int width = 540;
  int height = 960;
  // Data folder of the preference store; empty keeps the store in memory (nothing is saved).
  std::string dataDir;
  uint64_t seed = 1;
  // Scene loaded first.
  std::string scene = "Game scene";

  // With a file name: render `frames` frames of exactly 1/60 s (deterministic for a seed, however
  // slow the renderer), write the last one as a PNG and quit. The window stays hidden and silent.
  std::string screenshot;
  // Frames to run before quitting; 0 runs until the window is closed.
  uint64_t frames = 0;
  // The autoplay bot plays (it presses for the player).
  bool autoplay = false;
  double skill = 0.7;
  // Prints the frame time split into game logic and drawing when the run ends.
  bool stats = false;
  // No sound device is opened.
  bool mute = false;
  // The advert test panel is shown over the game.
  bool adTestPanel = false;

  // The start-up through the boot scene (loading page, node choice, version road) runs when the
  // game's own scenes start in "Game scene" and `direct` is false.
  std::string remote;      // --remote BASE: both host bases
  std::string remoteNode;  // --remote-node internal|oversea: answers the node choice
  bool offline = false;
  bool direct = false;
  // A replay file (`zeph sim --record`): its presses play in the window at exactly 1/60 s a frame,
  // and the run is checked against the recording.
  std::string replay;

  // Registers the scenes; empty: the game's own scenes. Tests pass a small scene of their own.
  std::function<void(engine::Engine&)> setup;
};

}  // namespace app::window
