/*
 * Binds the options of the `play` command to the fields of a WindowOptions, with their checks and
 * the rules on which may be combined. CLI11 writes through references to those fields while
 * parsing, after this function has returned, so the object must outlive the parse.
 */
#pragma once
// The command-line options of `zeph play`, filled into WindowOptions. Header-only, so that the
// command line (which does not link the window front end) can offer them.

#include <CLI/CLI.hpp>

#include "app/option_checks.h"
#include "app/window/window_options.h"

namespace app::window {

// The defaults shown in the help are captured at the moment of the call, so the fields must hold
// their default values before it.
inline void AddPlayOptions(CLI::App& play, WindowOptions& o) {
  play.add_option("--width", o.width, "Window width in pixels")->capture_default_str()->check(WholeNumber(90, 8192));
  play.add_option("--height", o.height, "Window height in pixels")->capture_default_str()->check(WholeNumber(160, 8192));
  play.add_option("--data-dir", o.dataDir, "Data folder of the saved progress (default: $XDG_DATA_HOME/zeph or ~/.local/share/zeph)");
  play.add_option("--seed", o.seed, "Seed of the shared random generator")->capture_default_str()->check(WholeNumber());
  // The names are matched exactly, including case, and those with a space need quotes in a shell.
  play.add_option("--scene", o.scene, "Scene to start in")
      ->capture_default_str()
      ->check(CLI::IsMember({"Game scene", "Dance scene", "Player shop", "Bonus"}));
  // The pointer is kept for --screenshot, which depends on this option.
  auto* frames = play.add_option("--frames", o.frames, "Quit after this many frames (0: when the window is closed)")
                     ->capture_default_str()
                     ->check(WholeNumber());
  // Giving --screenshot without --frames is a parse error, whatever default the frame count has.
  play.add_option("--screenshot", o.screenshot,
                  "Render --frames frames of 1/60 s in a hidden window and write the last one to this PNG file")
      ->needs(frames);
  play.add_flag("--autoplay", o.autoplay, "The autoplay bot presses for the player");
  play.add_option("--skill", o.skill, "Skill of the autoplay bot, 0 to 1")->capture_default_str()->check(Fraction());
  play.add_flag("--stats", o.stats, "Print the frame time split into game logic and drawing at the end");
  play.add_flag("--mute", o.mute, "Open no sound device");
  play.add_flag("--ad-test-panel", o.adTestPanel, "Show the advert test panel");
  play.add_option("--remote", o.remote, "Host base address of both resource nodes");
  play.add_option("--remote-node", o.remoteNode, "Answer to the node choice: internal or oversea (default: press a button)")
      ->check(CLI::IsMember({"internal", "oversea"}));
  play.add_flag("--offline", o.offline, "Start without network, with the stored and packaged content");
  play.add_flag("--direct", o.direct, "Start straight in the scene, without the start-up");
  // Declared after the options it excludes.
  play.add_option("--replay", o.replay, "Play a replay file (zeph sim --record) in the window and check it")
      ->check(CLI::ExistingFile)
      ->excludes("--autoplay")
      ->excludes("--seed")
      ->excludes("--scene")
      ->excludes("--data-dir");
}

}  // namespace app::window
