#pragma once
// Draws a UI-toolkit component tree (the loading page) with Dear ImGui draw lists, over whatever
// the frame already holds, and turns pointer presses on its buttons into their click handlers.
//
// The view has its own ImGui context and font atlas, so it never disturbs the atlas the scene's
// interface is drawn with. Create it with the window's OpenGL context current and destroy it
// before the window; main thread only.
//
// In the window loop, while the page is up:
//   view.HandleEvent(event, window.windowSize(), window.drawableSize());   // for each SDL event
//   renderer.Draw(engine);  view.Draw(*page, renderer.target());            // in the draw hook
// Draw sizes the toolkit's root for the screen (content scale), so a full-screen page fills it.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/uikit/component.h"

namespace platform::uikit {
class UiSystem;
}

struct ImGuiContext;
struct ImDrawList;
struct ImFont;

namespace app::window {

class RenderTarget;

class LoadingPageView {
 public:
  // `ui` is the toolkit the page belongs to (its content scale and fonts); null: UiSystem::Instance()
  // at each drawing.
  explicit LoadingPageView(platform::uikit::UiSystem* ui = nullptr);
  ~LoadingPageView();
  LoadingPageView(const LoadingPageView&) = delete;
  LoadingPageView& operator=(const LoadingPageView&) = delete;

  // False when the OpenGL backend could not be set up (nothing is then drawn).
  bool ok() const { return ok_; }

  // Draws the page into the target's plain buffer, at the target's size.
  void Draw(const platform::uikit::Component& page, const RenderTarget& target);
  // Draws the page into the framebuffer bound now, of `width` × `height` pixels.
  void Draw(const platform::uikit::Component& page, int width, int height);

  // Pointer in framebuffer pixels from the top-left: a press and a release on the same button
  // click it. The topmost element under the pointer takes it (an overlay's shade covers the page).
  void PointerDown(glm::vec2 pixel);
  void PointerUp(glm::vec2 pixel);
  // Mouse and touch events; true when the event fell on the page drawn last (it then belongs to
  // the page, not to the scene below).
  bool HandleEvent(const SDL_Event& event, glm::ivec2 windowSize, glm::ivec2 drawableSize);

  // The button held down now, drawn pushed in.
  std::shared_ptr<platform::uikit::Element> pressed() const { return pressed_.lock(); }
  // Screen pixels per design pixel of the last drawing.
  float scale() const { return scale_; }

 private:
  struct Region {
    glm::vec2 min, max;
    std::weak_ptr<platform::uikit::Element> button;  // empty: a surface that only blocks
  };
  class Fonts;

  void DrawComponent(ImDrawList* dl, const platform::uikit::Component& c, glm::vec2 origin, float alpha);
  void DrawElement(ImDrawList* dl, const std::shared_ptr<platform::uikit::Element>& e, glm::vec2 origin, float alpha);
  void DrawText(ImDrawList* dl, const std::string& text, float px, glm::vec2 min, glm::vec2 size, int align,
                const glm::vec4& colour, const glm::vec4& shadow, float alpha, bool bold, bool wrap);
  std::shared_ptr<platform::uikit::Element> ButtonAt(glm::vec2 pixel, bool& onPage) const;

  platform::uikit::UiSystem* ui_ = nullptr;
  ImGuiContext* context_ = nullptr;
  bool ok_ = false;
  std::unique_ptr<Fonts> fonts_;
  float scale_ = 1.0f;
  std::vector<Region> regions_;  // of the last drawing, in drawing order
  std::weak_ptr<platform::uikit::Element> pressed_;
};

}  // namespace app::window
