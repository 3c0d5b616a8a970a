#pragma once
// Keeps the drawn pixels of interface elements that look the same frame after frame in one
// off-screen texture, so that such an element costs one textured quad instead of its shapes and
// its glyphs (each bold glyph is several quads, a shadow as many again).
//
// An element is known by a hash of everything the GPU would draw for it: positions, texture
// coordinates, colours, clip rectangles and textures. Any change of text, size, colour, alpha,
// tint, position or scale is therefore a different element, and an element is never drawn from
// stale pixels. An element is kept from the second frame in a row that it is drawn the same (one
// that changes every frame is drawn as it is, at no extra cost). Kept pixels are premultiplied by
// their alpha and composited with the matching blend, so a kept element gives the pixels of its
// own geometry within rounding. Elements not drawn for a while are dropped; their room is
// reclaimed when the texture is full, so the cache stays within one texture of about the screen's
// size.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "app/window/gl_api.h"

namespace app::window {

class ElementCache {
 public:
  struct Stats {
    int fromCache = 0;  // elements drawn as a kept quad this frame
    int direct = 0;     // elements drawn as their own geometry this frame
    int rendered = 0;   // elements drawn into the texture this frame
    size_t kept = 0;    // elements in the texture
  };

  ElementCache() = default;
  ~ElementCache();
  ElementCache(const ElementCache&) = delete;
  ElementCache& operator=(const ElementCache&) = delete;

  // Starts a frame at the given screen size, inside an ImGui frame with the OpenGL backend set up.
  // `generation` names the textures the elements sample from (the glyph atlas): a new one drops
  // everything kept.
  void BeginFrame(int screenWidth, int screenHeight, uint64_t generation);
  // A fresh list, with the screen's clip rectangle and the font texture, for one element's geometry.
  ImDrawList& ElementList();
  // Appends the element drawn into ElementList() to `out`: a quad of kept pixels, or its geometry.
  void Add(ImDrawList* out);
  // Draws this frame's newly kept elements into the texture; before `out` itself is rendered.
  void EndFrame(ImDrawList* out);

  // Off: every element is drawn as its own geometry (and nothing is kept).
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  const Stats& stats() const { return stats_; }

 private:
  struct Slot {
    int x = 0, y = 0, w = 0, h = 0;  // texture pixels, from the top-left
  };
  struct Entry {
    Slot slot;
    ImVec2 screenMin;  // whole screen pixels
    uint64_t lastUsed = 0;
  };
  struct Shelf {
    int y = 0, h = 0, x = 0;
  };

  bool EnsureTexture(int width, int height);
  void DropAll();
  bool Allocate(int w, int h, Slot& slot);
  void Composite(ImDrawList* out, const Entry& e);
  void SetPremultiplied(ImDrawList* out, bool on);

  bool enabled_ = true;
  std::unique_ptr<ImDrawList> element_, toRender_;
  std::unordered_map<uint64_t, Entry> kept_;
  std::unordered_map<uint64_t, uint64_t> seen_;  // element → last frame it was drawn
  std::vector<Slot> newSlots_;
  std::vector<Shelf> shelves_;
  int screenW_ = 0, screenH_ = 0;
  int texW_ = 0, texH_ = 0;
  int sizedFor_[2] = {0, 0};  // the screen size the texture was made for
  GLuint tex_ = 0, fbo_ = 0;
  uint64_t generation_ = 0, frame_ = 0;
  long long deadArea_ = 0;  // pixels of dropped elements, reclaimed by starting the texture afresh
  bool afreshNextFrame_ = false;
  bool premultiplied_ = false;  // blending of `out` at its end
  Stats stats_;
};

}  // namespace app::window
