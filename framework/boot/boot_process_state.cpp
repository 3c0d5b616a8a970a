/*
 * Hands the whole reset to engine::ProcessState, keeping no list here.
 */
#include "framework/boot/boot_process_state.h"

#include "engine/core/process_state.h"

namespace framework {

void BootProcessState::Reset() { engine::ProcessState::ResetAll(); }

}  // namespace framework
