/*
 * Draws the scene and then the interface into one off-screen target, timing the two halves
 * separately. Clips are updated before both, because the scene and the layout read them. Without
 * `finish` the GPU may still be working when the times are taken.
 */
#include "app/window/frame_renderer.h"

#include <algorithm>
#include <chrono>

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "engine/scene/engine.h"

namespace app::window {

namespace {
constexpr int kSamples = 1;

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

bool FrameRenderer::Init(std::string& error) { return scene_.Init(error); }

void FrameRenderer::Draw(engine::Engine& eng, bool finish, bool timePasses) {
  const int w = eng.screen().width(), h = eng.screen().height();
  const auto t0 = std::chrono::steady_clock::now();
  target_.Resize(w, h, kSamples);
  clips_.Update(eng);
  particles_.Update(eng);
  target_.BindScene();
  scene_.Draw(eng, clips_, particles_, w, h, finish && timePasses);
  target_.Resolve();
  if (finish) glFinish();
  timings_.scene = Since(t0);

  const auto t1 = std::chrono::steady_clock::now();
  layout_.Build(eng, clips_);
  // Font changes must be done before NewFrame, as ImGui locks its atlas from there until the frame
  // ends.
  ui_.Prepare(eng, layout_.uiScale());
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  // ImGui asserts on a time step of zero, so the step is kept at 0.0001 s or more.
  io.DeltaTime = std::max(eng.time().unscaledDeltaTime(), 1e-4f);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ui_.Draw(layout_, pressed_);
  ImGui::Render();
  target_.BindResolved();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (finish) glFinish();
  timings_.interface = Since(t1);
}

}  // namespace app::window
