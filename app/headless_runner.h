#pragma once
// The headless front end: the real scenes at fixed 1/60 s frames, no window, the autoplay bot
// pressing. Deterministic for a seed and a data folder.

#include <cstdint>
#include <ostream>
#include <string>

namespace app {

class Replay;

struct SimOptions {
  uint64_t seed = 1;
  std::string dataDir;   // empty: a fresh temporary folder, removed afterwards
  uint64_t matches = 3;
  uint64_t frames = 0;   // stop after this many frames of the match scenes (0: no limit)
  double skill = 0.7;
  bool json = false;
  bool progress = true;  // a progress line on stderr when it is a terminal
  // The start-up: through the boot scene (offline unless a remote is named), or straight into the
  // match scene (`direct`, the baseline of the start-up measurement).
  std::string remote;      // --remote BASE: both host bases
  std::string remoteNode;  // --remote-node internal|oversea
  bool offline = false;
  bool direct = false;
  // Where the content comes from, as the summary names it (empty: "built-in", or the remote).
  std::string contentSource;
  // Leaves the wall-clock figures out of the summary, so that two runs compare byte for byte.
  bool deterministic = false;
  // Replays: the presses to play instead of the bot's, and where to write the run (its presses
  // unless replaying, and always its frame trace, scores and stored keys).
  const Replay* replay = nullptr;
  Replay* record = nullptr;
};

struct SimSummary;

// Plays the matches and writes the summary; returns the process exit code.
int RunHeadless(const SimOptions& options, std::ostream& out);
// Plays the matches into `summary`, writing the per-match lines to `out` unless the options ask for
// JSON; returns the process exit code.
int PlayHeadless(const SimOptions& options, SimSummary& summary, std::ostream& out);

}  // namespace app
