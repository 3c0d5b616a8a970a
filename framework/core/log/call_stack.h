#pragma once
// The calling thread's stack, as text for a log line: one frame per line, "   at " + the module and,
// where the executable exports it, the demangled function, innermost first.

#include <string>

namespace framework {

class CallStack {
 public:
  // The stack of the caller, leaving out the innermost `skip` frames of its own (at most 32 frames).
  static std::string Here(int skip = 0);
};

}  // namespace framework
