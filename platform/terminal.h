#pragma once
// Whether a standard stream is a terminal (a progress line is drawn only there). In the browser
// build run by node, the C library takes every standard stream for a terminal; the answer there is
// node's own.

#include <cstdio>

namespace platform {

class Terminal {
 public:
  static bool Is(std::FILE* stream);
};

}  // namespace platform
