#pragma once
// The screen: size in pixels and orientation.

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Screen {
 public:
  // The design resolution of the interface; element rectangles are given in these pixels.
  static constexpr int kDesignWidth = 1080;
  static constexpr int kDesignHeight = 1920;

  int width() const { return width_; }
  int height() const { return height_; }
  void SetSize(int width, int height) {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
  }
  ScreenOrientation orientation() const { return orientation_; }
  void SetOrientation(ScreenOrientation o) { orientation_ = o; }

 private:
  int width_ = kDesignWidth;
  int height_ = kDesignHeight;
  ScreenOrientation orientation_ = ScreenOrientation::Portrait;
};

}  // namespace engine
