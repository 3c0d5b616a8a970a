/*
 * While the pointer is held, reveals one more element per frame, passes the offsets down the list
 * and puts the head under the pointer; a release resets the count.
 */
#include "game/ambience/finger_trail.h"

#include <algorithm>

#include "engine/scene/engine.h"
#include "engine/scene/game_object.h"

namespace game {

void FingerTrail::Disable() {
  for (auto& s : sprites)
    if (s) s->gameObject().SetActive(false);
}

void FingerTrail::Update() {
  const engine::Input& input = engine().input();
  if (input.pointerHeld()) {
    const int count = static_cast<int>(sprites.size());
    // Revealing comes before the shift, so a new element gets its place in the same frame. Past
    // the end of the list nothing is left to reveal.
    if (index_ < count && sprites[static_cast<size_t>(index_)])
      sprites[static_cast<size_t>(index_)]->gameObject().SetActive(true);
    // Runs from tail to head; the other way round, every element would copy the head's offset.
    for (int j = count - 1; j >= 1; --j) {
      auto& s = sprites[static_cast<size_t>(j)];
      const auto& ahead = sprites[static_cast<size_t>(j - 1)];
      if (s && ahead && s->gameObject().activeSelf()) s->offset = ahead->offset;
    }
    if (count > 0 && sprites[0]) {
      // The pointer is in screen pixels; offsets are design pixels, scaled to fit the screen.
      const engine::Screen& screen = engine().screen();
      const float scale = std::min(screen.width() / static_cast<float>(engine::Screen::kDesignWidth),
                                   screen.height() / static_cast<float>(engine::Screen::kDesignHeight));
      sprites[0]->offset = input.pointerPosition() / scale;
    }
    ++index_;
  } else if (input.pointerUp()) {
    index_ = 0;
    Disable();
  }
}

}  // namespace game
