#pragma once
// The zeph command line: `zeph sim`, `zeph play`, and `zeph` alone (the window when a display is
// available, else a short headless run).

#include <functional>

#include "app/window/window_options.h"

namespace app {

// Runs the window front end; absent in a build without one.
using WindowRunner = std::function<int(const window::WindowOptions&)>;

int RunCommandLine(int argc, char** argv, const WindowRunner& runWindow = {});

}  // namespace app
