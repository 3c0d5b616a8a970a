#include "app/console_policy.h"

#include <cstdio>
#include <utility>

namespace app {

namespace {
// The logger's levels that a player is shown by default; they reach the normal channel too.
constexpr std::string_view kShownLevels[] = {"[Emergency] ==> ", "[Alert] ==> ", "[Critical] ==> ", "[Warning] ==> "};
}  // namespace

bool ConsolePolicy::Shows(engine::LogChannel channel, std::string_view line, bool verbose) {
  if (verbose || channel == engine::LogChannel::Error) return true;
  for (std::string_view level : kShownLevels)
    if (line.starts_with(level)) return true;
  return false;
}

ConsolePolicy::ConsolePolicy(bool verbose) {
  previous_ = engine::Console::SetSink([verbose](engine::LogChannel channel, std::string_view line) {
    if (!Shows(channel, line, verbose)) return;
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  });
}

ConsolePolicy::~ConsolePolicy() { engine::Console::SetSink(std::move(previous_)); }

}  // namespace app
