/*
 * Brings up SDL video, a window, an OpenGL 3.3 core context and ImGui in that order, and takes
 * them down in reverse. Open may stop halfway with a reason in `error`; the members set so far
 * then tell the destructor what to release.
 */
#include "app/window/game_window.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "app/window/gl_api.h"

namespace app::window {

GameWindow::~GameWindow() {
  // ImGui's backend deletes GL objects, so it has to go while the context still exists.
  if (imgui_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
  }
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GameWindow::Open(int width, int height, bool hidden, std::string& error) {
  // Fingers are handled as touches; no pretend mouse events for them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  // SDL reads these attributes when it creates the window and context, so they must be set first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow("Zeph Tennis", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // A hidden window does not wait for the display's refresh when swapping.
  SDL_GL_SetSwapInterval(hidden ? 0 : 1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  if (!ImGui_ImplOpenGL3_Init("#version 330 core") || !ImGui_ImplOpenGL3_CreateDeviceObjects()) {
    // `imgui_` is still false, so the destructor will not destroy this context again.
    ImGui::DestroyContext();
    error = "cannot set up the interface renderer";
    return false;
  }
  imgui_ = true;
  return true;
}

glm::ivec2 GameWindow::windowSize() const {
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

// In pixels, which can exceed windowSize() on a high-DPI display: 1280 x 720 at scale 2 is 2560 x
// 1440.
glm::ivec2 GameWindow::drawableSize() const {
  int w = 1, h = 1;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void GameWindow::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace app::window
