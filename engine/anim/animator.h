#pragma once
// An animation state machine seen through its named parameters. Triggers fire once (each fire is
// counted and time-stamped); booleans, integers and floats hold their values. The window's
// procedural clips read these; headless they are only state, which tests read.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/anim/parameter_list.h"
#include "engine/scene/component.h"

namespace engine {

class Animator final : public Component {
 public:
  // Playback speed of the clips.
  float speed = 1.0f;
  // Which procedural clip set the window uses for this controller (e.g. "character", "banner").
  std::string clipSet;

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);

  bool GetBool(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;

  // A boolean by the position BoolIndex answered (it makes the parameter, false, on first use):
  // for callers that name the same parameter every frame (see AnimatorBool).
  size_t BoolIndex(std::string_view name) { return bools_.IndexOf(name); }
  bool GetBoolAt(size_t index) const { return bools_.At(index).value; }
  void SetBoolAt(size_t index, bool value);

  // How often the trigger fired, and the game time of its last fire (−1 if never).
  int TriggerCount(std::string_view name) const;
  double LastTriggerTime(std::string_view name) const;
  // The most recent trigger fired on this controller, and when (−1 if none).
  const std::string& lastTrigger() const { return lastTrigger_; }
  double lastTriggerTime() const { return lastTriggerTime_; }
  // Game time at which a boolean last changed value (−1 if never).
  double BoolChangedAt(std::string_view name) const;

 private:
  struct TriggerState {
    int count = 0;
    double at = -1.0;
  };
  struct BoolState {
    bool value = false;
    double changedAt = -1.0;
  };
  double Now() const;

  ParameterList<TriggerState> triggers_;
  ParameterList<BoolState> bools_;
  ParameterList<int> ints_;
  ParameterList<float> floats_;
  std::string lastTrigger_;
  double lastTriggerTime_ = -1.0;
};

}  // namespace engine
