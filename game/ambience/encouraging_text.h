#pragma once
// Pops a praise text after a bar shot, worded and coloured by how full the bar was.

#include <vector>

#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/sequence.h"
#include "engine/ui/text.h"
#include "game/ambience/text_state.h"

namespace game {

class EncouragingText final : public engine::Component {
 public:
  // The bands, in ascending order of `min`.
  std::vector<TextState> states;
  // Seconds the text stays up.
  float duration = 1.0f;

  // Pop animation of the text: boolean "Show".
  engine::Ref<engine::Animator> anim;
  // The displayed text.
  engine::Ref<engine::Text> label;

  // Shows the band whose range (min, next band's min] holds fillAmount, the last band for values
  // above every min; nothing at or below the first band's min. Out of order, the last match wins.
  void ShowText(float fillAmount);
  // Colours and words the label at once and raises "Show" for `duration` seconds. A later text
  // replaces the wording, but this one still lowers "Show" when its own time is up. The band is
  // read before the first wait only (a sequence runs at once up to it), so it is not copied.
  engine::Sequence Show(const TextState& state);
};

}  // namespace game
