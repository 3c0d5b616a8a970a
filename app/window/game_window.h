#pragma once
// The SDL2 window with its OpenGL 3.3 core context and the Dear ImGui context drawn into it.
// One per process at a time; main thread only.

#include <SDL.h>

#include <string>

#include <glm/glm.hpp>

namespace app::window {

class GameWindow {
 public:
  GameWindow() = default;
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // A resizable window of the given size; hidden windows still draw (off screen). False with a
  // reason when there is no display or no OpenGL 3.3.
  bool Open(int width, int height, bool hidden, std::string& error);

  glm::ivec2 windowSize() const;
  glm::ivec2 drawableSize() const;
  void Swap();

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool imgui_ = false;
};

}  // namespace app::window
