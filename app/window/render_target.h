#pragma once
// The off-screen image a frame is drawn into: a multisampled colour and depth buffer for the 3D
// view, resolved into a plain colour texture on which the interface is drawn, read back for
// screenshots and copied to the window. Drawing off screen keeps screenshots independent of the
// window's visibility.

#include <cstdint>
#include <vector>

#include "app/window/gl_api.h"

namespace app::window {

class RenderTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // (Re)creates the buffers when the size changes. samples ≤ 1 turns multisampling off.
  bool Resize(int width, int height, int samples);
  int width() const { return width_; }
  int height() const { return height_; }

  void BindScene() const;     // the multisampled buffer, for the 3D view
  void Resolve() const;       // multisampled → plain
  void BindResolved() const;  // the plain buffer, for the interface
  // Copies the plain buffer to the window's framebuffer (of the given size).
  void BlitToWindow(int windowWidth, int windowHeight) const;
  // RGBA rows, top row first.
  void ReadPixels(std::vector<uint8_t>& rgba) const;

 private:
  void Release();

  int width_ = 0, height_ = 0, samples_ = 0;
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

}  // namespace app::window
