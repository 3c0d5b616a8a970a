#pragma once
// Frame times of a window run, split into game logic (the engine's frame without its drawing
// step) and drawing (3D view, interface, presenting), reported as means and 95th percentiles, with
// the 3D view's passes beside them.

#include <ostream>
#include <vector>

#include "app/window/scene_view.h"

namespace app::window {

class FrameStats {
 public:
  struct Sample {
    double logic = 0.0;      // seconds
    double scene = 0.0;
    double interface = 0.0;
    double present = 0.0;
    SceneView::PassTimes passes;  // parts of `scene`
  };

  void Add(const Sample& s) { samples_.push_back(s); }
  size_t count() const { return samples_.size(); }
  // Writes the summary, skipping the first frames (start-up, font baking).
  void Write(std::ostream& out, int width, int height) const;

 private:
  std::vector<Sample> samples_;
};

}  // namespace app::window
