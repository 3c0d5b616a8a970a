#pragma once
// The headless front end: the real scenes at fixed 1/60 s frames, no window, the autoplay bot
// pressing. Deterministic for a seed and a data folder.

#include <cstdint>
#include <ostream>
#include <string>

namespace app {

struct SimOptions {
  uint64_t seed = 1;
  std::string dataDir;   // empty: a fresh temporary folder, removed afterwards
  uint64_t matches = 3;
  uint64_t frames = 0;   // stop after this many frames (0: no limit)
  double skill = 0.7;
  bool json = false;
  bool progress = true;  // a progress line on stderr when it is a terminal
};

// Plays the matches and writes the summary; returns the process exit code.
int RunHeadless(const SimOptions& options, std::ostream& out);

}  // namespace app
