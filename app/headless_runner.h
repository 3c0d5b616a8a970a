#pragma once
// The headless front end: fixed 1/60 s frames, no window, a readable or JSON summary.

#include <cstdint>
#include <ostream>
#include <string>

namespace app {

struct SimOptions {
  uint64_t seed = 1;
  std::string dataDir;
  uint64_t frames = 600;
};

int RunHeadless(const SimOptions& options, std::ostream& out);

}  // namespace app
