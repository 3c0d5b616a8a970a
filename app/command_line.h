#pragma once
// The zeph command line: `zeph sim`, `zeph play`, and `zeph` alone (window when a display is
// available, else a short headless run).

namespace app {

int RunCommandLine(int argc, char** argv);

}  // namespace app
