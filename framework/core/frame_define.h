#pragma once

#include <string_view>

namespace framework {

// Framework-wide names shared with the game-logic module.
class FrameDefine {
 public:
  FrameDefine() = delete;

  // Broadcast once the interpreter's delegate shapes are registered; payload: the interpreter domain.
  static constexpr std::string_view KEY_REGISTER_EVENT = "KEY_REGISTER_EVENT";

  // The start-up road's local files and keys (WITHOUT_EXTEN, sic, as published).
  static constexpr std::string_view GAME_VERSION_NAME_WITHOUT_EXTEN = "GameResVersion";
  static constexpr std::string_view GAME_VERSION_NAME = "GameResVersion.dat";
  // Retries of the version request after its first failure. Spelled so (sic) as published.
  static constexpr int TRY_COUTN = 1;
  static constexpr std::string_view DllName = "wenli_c.webp";
  static constexpr std::string_view DatabaseName = "wenli_b.dll";
  static constexpr std::string_view GameLocalVersion = "GameLocalVersion";
  static constexpr std::string_view KEY_START_BATTLE = "KEY_START_BATTLE";
  // Preference key of the remote root the player chose.
  static constexpr std::string_view KEY_REMOTE_NODE_ROOT = "KEY_REMOTE_ROOT";
};

}  // namespace framework
