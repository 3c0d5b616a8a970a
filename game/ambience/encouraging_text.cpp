#include "game/ambience/encouraging_text.h"

#include <cstddef>
#include <utility>

#include "engine/scene/engine.h"

namespace game {

void EncouragingText::ShowText(float fillAmount) {
  const TextState* chosen = nullptr;
  for (size_t i = 0; i < states.size(); ++i) {
    const bool last = i + 1 == states.size();
    if (states[i].min < fillAmount && (last || fillAmount <= states[i + 1].min)) chosen = &states[i];
  }
  if (chosen) StartSequence(Show(*chosen));
}

engine::Sequence EncouragingText::Show(const TextState& state) {
  // The caller may start this on another object, which can outlive this one.
  const engine::Ref<EncouragingText> self(this);
  if (engine::Text* text = label.get()) {
    text->color = state.color;
    // A band without wordings keeps the current one rather than index an empty list.
    if (!state.texts.empty())
      text->text = state.texts[static_cast<size_t>(engine().random().Range(0, static_cast<int>(state.texts.size())))];
  }
  if (anim) anim->SetBool("Show", true);
  co_await engine::Wait(duration);
  if (!self) co_return;
  if (anim) anim->SetBool("Show", false);
}

}  // namespace game
