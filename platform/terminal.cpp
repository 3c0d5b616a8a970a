/*
 * Tells whether a stdio stream is an interactive terminal: natively by isatty on its descriptor,
 * under Emscripten by node's isTTY flag, with no process object meaning no.
 */
#include "platform/terminal.h"

#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {

bool Terminal::Is(std::FILE* stream) {
  const int fd = fileno(stream);
#ifdef __EMSCRIPTEN__
  // clang-format off
  return EM_ASM_INT({
    if (typeof process === 'undefined') return 0;
    const s = $0 === 0 ? process.stdin : $0 === 1 ? process.stdout : $0 === 2 ? process.stderr : null;
    return s && s.isTTY ? 1 : 0;
  }, fd) != 0;
  // clang-format on
#else
  return fd >= 0 && isatty(fd) != 0;
#endif
}

}  // namespace platform
