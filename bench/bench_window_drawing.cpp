// Drawing a match frame in the window (540 × 960, hidden, whatever OpenGL the display offers;
// under Xvfb that is Mesa's software renderer), as a ratio to a bare clear-and-swap loop in the
// same window measured in the same run (goal: at most 12×), and its median repetition against a
// budget of 8 ms (goal: at most 1×). The match goes on between timed frames (its logic untimed),
// so each one is a new frame of play, with the players, the ball and the camera moving as they
// do in the window, and nothing the renderer keeps from frame to frame is spared more often than
// in play. A frame is drawn as the window draws it (the interface is prepared while the 3D view is
// still being rasterised) and then waited for, so the time is the renderer's whole work for the
// frame. Needs a display: run under xvfb-run.
//
// With --count-frames=N it times nothing: it draws N frames of the same match, one every
// --every=S frames of play (1 by default), and exits. Under callgrind that counts the drawing's
// work on every thread, which the host's load does not change; a run with --no-drawing as well
// plays the same frames without drawing them, so the difference of the two, over N, is the work of
// one frame. Run each once before it is counted, so that the driver's shader cache holds what it
// compiles under callgrind:
//   xvfb-run -a valgrind --tool=callgrind bench_window_drawing --count-frames=40 --every=25
// With --warm the frames are first drawn once from a match of their own (in both runs), so that
// no shader is compiled while the counted frames are drawn; with MESA_SHADER_CACHE_DISABLE=true
// as well, no run depends on what another left in the cache, and runs can go side by side. With
// callgrind's --separate-threads=yes the issuing thread's own work per frame can then be read from
// its file alone (the first), apart from the rasteriser threads'.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/window/frame_renderer.h"
#include "app/window/game_window.h"
#include "app/window/gl_api.h"
#include "app/window/glyph_atlas.h"
#include "bench/support/rally_in_play.h"
#include "bench/support/ratio_reporter.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr double kGoal = 12.0;
constexpr double kFrameBudgetMs = 8.0;  // 120 frames a second

void Add(app::window::SceneView::PassTimes& into, const app::window::SceneView::PassTimes& from) {
  into.prepare += from.prepare;
  into.shadows += from.shadows;
  into.crowd += from.crowd;
  into.solids += from.solids;
  into.seeThrough += from.seeThrough;
}

app::window::GameWindow* Window() {
  static std::unique_ptr<app::window::GameWindow> window = [] {
    auto w = std::make_unique<app::window::GameWindow>();
    std::string error;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !w->Open(kWidth, kHeight, true, error)) w.reset();
    return w;
  }();
  return window.get();
}

void BM_BareClearAndSwap(benchmark::State& state) {
  app::window::GameWindow* window = Window();
  if (!window) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->Swap();
    glFinish();
  }
}

// What the window does with a drawn frame: shows it, and here waits until it is done.
void Present(app::window::FrameRenderer& renderer, app::window::GameWindow& window) {
  renderer.target().BlitToWindow(kWidth, kHeight);
  window.Swap();
  glFinish();
}

// A rally in progress: the full crowd, both characters, the ball and the interface.
void BM_DrawMatchFrame(benchmark::State& state) {
  app::window::GameWindow* window = Window();
  if (!window) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  app::window::FrameRenderer renderer(1, app::window::GlyphAtlas::DefaultFontPath());
  std::string error;
  if (!renderer.Init(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  benchsupport::RallyInPlay rally(kWidth, kHeight, [&](engine::Engine& e) { renderer.Draw(e); });
  engine::Engine& eng = rally.eng;
  for (auto _ : state) {
    state.PauseTiming();
    rally.Step();
    state.ResumeTiming();
    renderer.Draw(eng);
    Present(renderer, *window);
  }
  // Untimed: the same frame drawn as above, for the time this thread spends issuing each pass
  // (by the wall clock and in its CPU time), driver included and nothing waited for.
  constexpr int kTimedFrames = 20;
  app::window::SceneView::IssueTimes issued;
  for (int i = 0; i < kTimedFrames; ++i) {
    renderer.Draw(eng);
    const auto& t = renderer.sceneView().issueTimes();
    Add(issued.wall, t.wall);
    Add(issued.cpu, t.cpu);
    Present(renderer, *window);
  }
  // Untimed: the same frame with each pass waited for, for the breakdown beside the table's times
  // (milliseconds a frame).
  app::window::SceneView::PassTimes passes;
  double interface = 0.0;
  for (int i = 0; i < kTimedFrames; ++i) {
    renderer.Draw(eng, true, true);
    Add(passes, renderer.sceneView().passTimes());
    interface += renderer.timings().interface;
  }
  auto perFrame = [&](double seconds) { return benchmark::Counter(seconds * 1e3 / kTimedFrames); };
  state.counters["shadow_ms"] = perFrame(passes.shadows);
  state.counters["crowd_ms"] = perFrame(passes.crowd);
  state.counters["solid_ms"] = perFrame(passes.solids);
  state.counters["blend_ms"] = perFrame(passes.seeThrough);
  state.counters["ui_ms"] = perFrame(interface);
  for (const auto& [suffix, times] : {std::pair{"_issue_ms", &issued.wall}, std::pair{"_cpu_ms", &issued.cpu}}) {
    state.counters[std::string("prep") + suffix] = perFrame(times->prepare);
    state.counters[std::string("shadow") + suffix] = perFrame(times->shadows);
    state.counters[std::string("crowd") + suffix] = perFrame(times->crowd);
    state.counters[std::string("solid") + suffix] = perFrame(times->solids);
    state.counters[std::string("blend") + suffix] = perFrame(times->seeThrough);
  }
  // What each pass of the last frame fed the vertex stage, and in how many draws.
  const app::window::SceneView::PassCounts& counts = renderer.sceneView().passCounts();
  const std::pair<const char*, const app::window::SceneView::PassCount*> named[] = {
      {"shadow", &counts.shadows}, {"crowd", &counts.crowd}, {"solid", &counts.solids}, {"blend", &counts.seeThrough}};
  for (const auto& [name, count] : named) {
    state.counters[std::string(name) + "_vtx"] = static_cast<double>(count->vertices);
    state.counters[std::string(name) + "_draws"] = count->draws;
  }
  // What the interface of the last frame asked of the driver.
  if (const ImDrawData* ui = ImGui::GetDrawData()) {
    int draws = 0;
    for (int i = 0; i < ui->CmdListsCount; ++i)
      for (const ImDrawCmd& cmd : ui->CmdLists[i]->CmdBuffer) draws += cmd.ElemCount > 0 && !cmd.UserCallback;
    state.counters["ui_vtx"] = ui->TotalVtxCount;
    state.counters["ui_draws"] = draws;
  }
}

BENCHMARK(BM_BareClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_DrawMatchFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Ratios of real time: the renderer's work runs on the driver's threads as much as on this one.
class Ratios final : public benchsupport::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const double t = run.GetAdjustedRealTime();
      auto [it, added] = fastest_.emplace(name, t);
      if (!added && t < it->second) it->second = t;
      all_[name].push_back(t);
    }
  }

 protected:
  void PrintRatios() override {
    const double bare = fastest_["BM_BareClearAndSwap"], draw = fastest_["BM_DrawMatchFrame"];
    if (bare <= 0 || draw <= 0) return;
    const double ratio = draw / bare;
    const bool met = ratio <= kGoal;
    Goal(met);
    std::printf("match frame drawing: %.1f× (goal %.0f×: %s); %.2f ms a frame against %.3f ms bare\n", ratio, kGoal,
                met ? "met" : "missed", draw, bare);
    // The median repetition against the frame budget: at most 1× is at least 120 frames a second.
    std::vector<double> draws = all_["BM_DrawMatchFrame"];
    std::sort(draws.begin(), draws.end());
    const double median = draws.size() % 2 ? draws[draws.size() / 2]
                                           : 0.5 * (draws[draws.size() / 2 - 1] + draws[draws.size() / 2]);
    std::printf("match frame drawing, median: %.2f ms a frame\n", median);
    ReportGoal("match frame drawing against 8 ms", median / kFrameBudgetMs, 1.0);
  }

 private:
  std::map<std::string, double> fastest_;               // milliseconds
  std::map<std::string, std::vector<double>> all_;      // every repetition, milliseconds
};

// The counting run (see the top of this file). With `warm`, the same frames are drawn once from a
// match of their own before the counted ones, so that the driver has compiled every shader variant
// they need before counting starts. Returns the process's exit code.
int CountFrames(int frames, int every, bool drawing, bool warm) {
  app::window::GameWindow* window = Window();
  if (!window) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  app::window::FrameRenderer renderer(1, app::window::GlyphAtlas::DefaultFontPath());
  std::string error;
  if (!renderer.Init(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  auto play = [&](bool draw) {
    // Three frames drawn before the counted ones: the shaders of a rally frame are compiled there.
    benchsupport::RallyInPlay rally(kWidth, kHeight, [&](engine::Engine& e) { renderer.Draw(e); }, 3);
    for (int i = 0; i < frames; ++i) {
      for (int k = 0; k < every; ++k) rally.Step();
      if (!draw) continue;
      renderer.Draw(rally.eng);
      Present(renderer, *window);
    }
  };
  if (warm) play(true);
  play(drawing);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = -1, every = 1;
  bool drawing = true, warm = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--count-frames=", 0) == 0)
      frames = std::atoi(arg.c_str() + 15);
    else if (arg.rfind("--every=", 0) == 0)
      every = std::max(1, std::atoi(arg.c_str() + 8));
    else if (arg == "--no-drawing")
      drawing = false;
    else if (arg == "--warm")
      warm = true;
    else
      argv[kept++] = argv[i];
  }
  if (frames >= 0) return CountFrames(frames, every, drawing, warm);
  argc = kept;
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter);
}
