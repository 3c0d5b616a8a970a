// The child of the preference kill test: `zeph_crash_prefs_writer FILE FIRST` opens the store,
// prints "open", then for step n = FIRST, FIRST+1, … writes the values of step n (see
// tests/crash/prefs_steps.h) and prints n once every write of the step has returned, i.e. is
// committed. It never ends by itself: the test kills it.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/store/player_prefs.h"
#include "tests/crash/prefs_steps.h"

namespace {

void Say(const std::string& line) {
  const std::string text = line + "\n";
  // One write of a short line: the test sees whole lines or none.
  if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  engine::PlayerPrefs prefs(argv[1]);
  if (!prefs.persistent()) return 4;
  Say("open");
  for (long n = std::atol(argv[2]);; ++n) {
    crashtest::WriteStep(prefs, n);
    Say(std::to_string(n));
  }
}
