#pragma once

namespace framework {

// How the game-logic module is loaded: `Native` loads a shared library built for this process
// (development); `Interpreted` runs the module in the sandboxed interpreter (the default).
enum class DllType { Native = 0, Interpreted = 1 };

}  // namespace framework
