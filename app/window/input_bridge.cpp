/*
 * Sorts SDL events into engine input, button clicks, a quit flag and pause requests. When the left
 * mouse button or a finger goes down, InterfaceLayout::ButtonAt is asked once, and the answer
 * stored in a Press decides who gets the release, so a press keeps its owner until it ends.
 * Positions are scaled by the sizes from SetSizes, which must be current before Handle runs.
 * Clicks and pause requests pile up until the Take methods collect them.
 */
#include "app/window/input_bridge.h"

#include <set>

#include "app/window/interface_layout.h"
#include "engine/scene/engine.h"

namespace app::window {

// The y axis is flipped before scaling. With an 800x600 window and a 1600x1200 drawable, (100, 50)
// becomes (200, 1100).
glm::vec2 InputBridge::FromWindow(float x, float y) const {
  return {x * drawable_.x / window_.x, (window_.y - y) * drawable_.y / window_.y};
}

// SDL gives finger positions as fractions from 0 to 1 with y downwards, so the window size plays
// no part here.
glm::vec2 InputBridge::FromTouch(float x, float y) const { return {x * drawable_.x, (1.0f - y) * drawable_.y}; }

// The mouse's button wins over the fingers'; among several fingers, the lowest SDL finger id
// decides.
engine::Button* InputBridge::pressedButton() const {
  if (engine::Button* b = mouse_.button.get()) return b;
  for (const auto& [sdlId, f] : fingers_)
    if (engine::Button* b = f.press.button.get()) return b;
  return nullptr;
}

// Takes off one request per call: after two Escape presses it returns true twice, then false.
bool InputBridge::TakePauseRequest() {
  if (pauseRequests_ == 0) return false;
  --pauseRequests_;
  return true;
}

std::vector<engine::Ref<engine::Button>> InputBridge::TakeClicks() {
  std::vector<engine::Ref<engine::Button>> out;
  out.swap(clicks_);
  return out;
}

// A click needs the button under the release point to be the one first pressed, so sliding off
// cancels it. The reset also clears toGame, so callers must read that before calling this.
void InputBridge::Release(Press& press, glm::vec2 at, const InterfaceLayout& layout) {
  if (engine::Button* b = press.button.get())
    if (layout.ButtonAt(at) == b) clicks_.push_back(press.button);
  press = Press{};
}

void InputBridge::Handle(const SDL_Event& e, engine::Engine& eng, const InterfaceLayout& layout) {
  engine::Input& in = eng.input();
  switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_KEYDOWN:
      // Key repeats are skipped, so holding Escape down counts as one request.
      if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) ++pauseRequests_;
      break;
    case SDL_MOUSEBUTTONDOWN: {
      // Touch screens also send mouse events for their fingers; the fingers are handled below.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      const glm::vec2 p = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      mouse_ = Press{};
      if (engine::Button* b = layout.ButtonAt(p)) {
        mouse_.button = b;
      } else {
        in.QueuePointerDown(p);
        mouse_.toGame = true;
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      in.QueuePointerMove(FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      const glm::vec2 p = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // Queued before Release, which wipes mouse_.toGame.
      if (mouse_.toGame) in.QueuePointerUp(p);
      Release(mouse_, p, layout);
      break;
    }
    case SDL_FINGERDOWN: {
      const glm::vec2 p = FromTouch(e.tfinger.x, e.tfinger.y);
      // The lowest finger number not in use, as touch screens number their fingers.
      std::set<int> used;
      for (const auto& [sdlId, f] : fingers_) used.insert(f.id);
      // Searched before the new finger enters the map, whose default id of 0 would otherwise look
      // taken. With 0 and 2 in use, the new finger gets 1.
      int id = 0;
      while (used.count(id)) ++id;
      Finger& f = fingers_[e.tfinger.fingerId];
      f.id = id;
      f.press = Press{};
      if (engine::Button* b = layout.ButtonAt(p)) {
        f.press.button = b;
      } else {
        in.QueueTouch(id, engine::TouchPhase::Began, p);
        f.press.toGame = true;
      }
      break;
    }
    case SDL_FINGERMOTION: {
      auto it = fingers_.find(e.tfinger.fingerId);
      // A finger that went down on a button stays silent here even after it slides off.
      if (it != fingers_.end() && it->second.press.toGame)
        in.QueueTouch(it->second.id, engine::TouchPhase::Moved, FromTouch(e.tfinger.x, e.tfinger.y));
      break;
    }
    case SDL_FINGERUP: {
      auto it = fingers_.find(e.tfinger.fingerId);
      if (it == fingers_.end()) break;
      const glm::vec2 p = FromTouch(e.tfinger.x, e.tfinger.y);
      if (it->second.press.toGame) in.QueueTouch(it->second.id, engine::TouchPhase::Ended, p);
      Release(it->second.press, p, layout);
      fingers_.erase(it);
      break;
    }
    default: break;
  }
}

}  // namespace app::window
