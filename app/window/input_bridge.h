#pragma once
// Turns window events into the engine's input. The mouse is the primary pointer; touch-screen
// fingers are touches (which the engine also makes the primary pointer), so a gesture that needs
// touches works on a touch screen and not with the mouse alone. A press that lands on a visible
// button belongs to the button: the game does not see it, and the button is clicked when the
// press is released over it. Escape asks for the pause.
//
// Positions are converted from window coordinates to drawable pixels with the origin at the
// bottom-left, as the engine expects.

#include <SDL.h>

#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"

namespace engine {
class Engine;
}

namespace app::window {

class InterfaceLayout;

class InputBridge {
 public:
  // Sizes of the window (event coordinates) and of its drawable (engine pixels).
  void SetSizes(glm::vec2 window, glm::vec2 drawable) {
    window_ = window;
    drawable_ = drawable;
  }

  void Handle(const SDL_Event& event, engine::Engine& engine, const InterfaceLayout& layout);

  bool quitRequested() const { return quit_; }
  // True once for every Escape press since the last call.
  bool TakePauseRequest();
  // Buttons pressed and released over themselves since the last call, in order.
  std::vector<engine::Ref<engine::Button>> TakeClicks();
  // The button held down right now (drawn pushed in), if any.
  engine::Button* pressedButton() const;

 private:
  struct Press {
    engine::Ref<engine::Button> button;  // a press on a button; the game does not see it
    bool toGame = false;                  // the press was passed to the game
  };
  glm::vec2 FromWindow(float x, float y) const;
  glm::vec2 FromTouch(float x, float y) const;
  void Release(Press& press, glm::vec2 at, const InterfaceLayout& layout);

  glm::vec2 window_{1.0f}, drawable_{1.0f};
  Press mouse_;
  struct Finger {
    int id = 0;
    Press press;
  };
  std::map<SDL_FingerID, Finger> fingers_;
  std::vector<engine::Ref<engine::Button>> clicks_;
  int pauseRequests_ = 0;
  bool quit_ = false;
};

}  // namespace app::window
