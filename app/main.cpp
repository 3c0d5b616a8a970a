/*
 * Forwards the arguments to RunCommandLine, handing it RunWindow only when ZEPH_HAVE_WINDOW is
 * defined.
 */
#include "app/command_line.h"

#ifdef ZEPH_HAVE_WINDOW
#include "app/window/run_window.h"
#endif

int main(int argc, char** argv) {
#ifdef ZEPH_HAVE_WINDOW
  return app::RunCommandLine(argc, argv, app::window::RunWindow);
#else
  return app::RunCommandLine(argc, argv);
#endif
}
