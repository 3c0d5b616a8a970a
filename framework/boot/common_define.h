#pragma once

namespace framework {

// Process-wide flags of the boot code.
class CommonDefine {
 public:
  CommonDefine() = delete;

  // Set when the application quits (before the quit callback runs); never cleared by the game.
  static bool IsApplicationQuit;
};

}  // namespace framework
