#pragma once

namespace engine {

// A picture the window draws on a button's face in place of its label (the label still names the
// button to drivers and tests).
enum class ButtonIcon { None, Pause, Sound, Vibration };

}  // namespace engine
