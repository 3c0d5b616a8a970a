#pragma once

#include <string_view>

namespace framework {

// Framework-wide names shared with the game-logic module.
class FrameDefine {
 public:
  FrameDefine() = delete;

  // Broadcast once the interpreter's delegate shapes are registered; payload: the interpreter domain.
  static constexpr std::string_view KEY_REGISTER_EVENT = "KEY_REGISTER_EVENT";
};

}  // namespace framework
