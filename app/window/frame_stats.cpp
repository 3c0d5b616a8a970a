/*
 * Summarises the recorded samples as text in milliseconds. Write drops the warm-up frames, runs
 * Measure once per quantity with a lambda that picks it, and prints the figures in one formatted
 * block. The samples themselves stay unchanged, so it can be called again after more are added.
 */
#include "app/window/frame_stats.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace app::window {

namespace {
constexpr size_t kWarmUp = 10;
constexpr double kFrame60 = 1.0 / 60.0;

struct Figure {
  double mean = 0.0, p95 = 0.0;
};

// Gives the mean and 95th percentile of what `f` picks, or zeros for no samples. The percentile is
// an element of the sorted values, not interpolated: for 50 samples the index is 47, the 48th
// smallest.
Figure Measure(const std::vector<FrameStats::Sample>& s, const std::function<double(const FrameStats::Sample&)>& f) {
  std::vector<double> v;
  for (const auto& x : s) v.push_back(f(x));
  Figure out;
  if (v.empty()) return out;
  for (double x : v) out.mean += x;
  out.mean /= static_cast<double>(v.size());
  std::sort(v.begin(), v.end());
  out.p95 = v[std::min(v.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(v.size())))];
  return out;
}
}  // namespace

void FrameStats::Write(std::ostream& out, int width, int height) const {
  // At most half the samples are skipped, so short runs still report: 100 frames keep 90, 8 keep
  // 4, and 1 keeps 1.
  std::vector<Sample> s(samples_.begin() + static_cast<long>(std::min(kWarmUp, samples_.size() / 2)), samples_.end());
  const Figure logic = Measure(s, [](const Sample& x) { return x.logic; });
  const Figure scene = Measure(s, [](const Sample& x) { return x.scene; });
  const Figure ui = Measure(s, [](const Sample& x) { return x.interface; });
  const Figure present = Measure(s, [](const Sample& x) { return x.present; });
  // Summed per frame before measuring, because the 95th percentiles of the parts cannot be added
  // up.
  const Figure drawing = Measure(s, [](const Sample& x) { return x.scene + x.interface + x.present; });
  const Figure prepare = Measure(s, [](const Sample& x) { return x.passes.prepare; });
  const Figure shadows = Measure(s, [](const Sample& x) { return x.passes.shadows; });
  const Figure crowd = Measure(s, [](const Sample& x) { return x.passes.crowd; });
  const Figure solids = Measure(s, [](const Sample& x) { return x.passes.solids; });
  const Figure seeThrough = Measure(s, [](const Sample& x) { return x.passes.seeThrough; });
  char line[768];
  std::snprintf(line, sizeof line,
                "frame time over %zu frames at %d x %d (mean / 95th percentile, ms):\n"
                "  game logic   %7.3f / %7.3f   (%.1f %% of a 60 fps frame)\n"
                "  drawing      %7.3f / %7.3f   (3D %.3f, interface %.3f, presenting %.3f)\n"
                "  3D passes    gathering %.3f, shadow map %.3f, crowd %.3f, solids %.3f, see-through %.3f\n",
                s.size(), width, height, logic.mean * 1e3, logic.p95 * 1e3, 100.0 * logic.mean / kFrame60,
                drawing.mean * 1e3, drawing.p95 * 1e3, scene.mean * 1e3, ui.mean * 1e3, present.mean * 1e3,
                prepare.mean * 1e3, shadows.mean * 1e3, crowd.mean * 1e3, solids.mean * 1e3, seeThrough.mean * 1e3);
  out << line;
}

}  // namespace app::window
