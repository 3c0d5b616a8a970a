/*
 * Feeds recorded presses and clicks into the engine as play reaches their frames. The cursor next_
 * moves through the events once and keeps its place between calls, so the events must be in frame
 * order.
 */
#include "app/replay_input.h"

#include "engine/scene/engine.h"
#include "engine/ui/button.h"

namespace app {

bool ReplayInput::Tick(engine::Engine& eng, uint64_t frame, std::string& error) {
  // Presses scale with the screen, so that a run recorded at one size replays at another.
  const float sx = replay_.screenWidth > 0 ? static_cast<float>(eng.screen().width()) / static_cast<float>(replay_.screenWidth) : 1.0f;
  const float sy = replay_.screenHeight > 0 ? static_cast<float>(eng.screen().height()) / static_cast<float>(replay_.screenHeight) : 1.0f;
  for (; next_ < replay_.events.size() && replay_.events[next_].frame <= frame; ++next_) {
    const Replay::Event& e = replay_.events[next_];
    // An event whose frame has already gone by is dropped, not played late.
    if (e.frame < frame) continue;
    switch (e.kind) {
      case Replay::Kind::Down: eng.input().QueuePointerDown({e.x * sx, e.y * sy}); break;
      case Replay::Kind::Up: eng.input().QueuePointerUp({e.x * sx, e.y * sy}); break;
      case Replay::Kind::Click: {
        engine::GameObject* object = eng.scene().Find(e.button);
        auto* button = object && object->activeInHierarchy() ? object->GetComponent<engine::Button>() : nullptr;
        // A failed click returns before next_ moves on, so the cursor stays on that event.
        if (!button || !button->Click()) {
          error = "frame " + std::to_string(frame) + ": the recorded click on \"" + e.button + "\" finds no button";
          return false;
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace app
