#pragma once
// ProcessState: the process-wide objects (the singletons behind Instance() and Inst(), and the
// static tables beside them) that a second start in one process, or the next test, must find fresh.
// Each is registered once, in the file that defines it, so that ResetAll finds every one and a new
// one cannot be left out of the reset:
//
//   const bool kResetRegistered = engine::ProcessState::Register("Hotfix", 3, [] { Hotfix::ResetForTests(); });
//
// `layer` counts the owner's layer up from the engine (platform 1, framework/core 2, framework/boot
// 3, game 4): an upper layer's state is reset first, since it may use a lower layer's as it goes. Within a
// layer the resets run in name order. Registration happens during static initialisation, ResetAll
// on the main thread after it.

#include <string_view>

namespace engine {

class ProcessState {
 public:
  ProcessState() = delete;

  using Reset = void (*)();
  // Registers `reset` under `name` (unique: a second registration of the name is ignored); true.
  static bool Register(std::string_view name, int layer, Reset reset);
  // Runs every registered reset, upper layers first.
  static void ResetAll();
};

}  // namespace engine
