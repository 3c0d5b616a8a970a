#pragma once
// `zeph play`: the game in a window.

#include "app/window/window_options.h"

namespace app::window {

// Runs the game in a window until it is closed (or for the frames asked for); returns the exit
// code: 0, or 1 when no window could be opened or the screenshot could not be written.
int RunWindow(const WindowOptions& options);

}  // namespace app::window
