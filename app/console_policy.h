#pragma once
// Where the console's lines go while a command runs: errors and warnings (and the graver levels)
// to stderr, every other line only with `verbose`, and then to stderr as well, so that stdout
// carries the command's own output alone. The previous destination comes back when the policy
// ends.

#include <string_view>

#include "engine/core/console.h"

namespace app {

class ConsolePolicy {
 public:
  explicit ConsolePolicy(bool verbose);
  ~ConsolePolicy();
  ConsolePolicy(const ConsolePolicy&) = delete;
  ConsolePolicy& operator=(const ConsolePolicy&) = delete;

  // Whether a line written to `channel` is shown.
  static bool Shows(engine::LogChannel channel, std::string_view line, bool verbose);

 private:
  engine::Console::Sink previous_;
};

}  // namespace app
