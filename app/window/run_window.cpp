#include "app/window/run_window.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/app_frame.h"
#include "app/autoplay_bot.h"
#include "app/boot_start.h"
#include "app/data_folder.h"
#include "app/game_setup.h"
#include "app/replay_run.h"
#include "app/scope_exit.h"
#include "app/window/audio_output.h"
#include "app/window/frame_renderer.h"
#include "app/window/frame_stats.h"
#include "app/window/game_window.h"
#include "app/window/input_bridge.h"
#include "app/window/loading_page_view.h"
#include "app/window/png_writer.h"
#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "framework/boot/game_main.h"
#include "game/match/game_manager.h"
#include "services/ads/button_test.h"

namespace app::window {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One `zeph play` run: SetUp opens the window and makes the engine, the services and the start-up;
// Frame runs one frame of it and returns; TearDown undoes what SetUp did, whatever it reached.
// Frame never waits: the loop that calls it holds the rate (HoldRate), so an outside loop (one
// call per animation frame) can drive it as well.
class WindowRun {
 public:
  explicit WindowRun(const WindowOptions& options) : options_(options) {}

  // 0, or the exit code of a run that cannot start (logged).
  int SetUp();
  // False when the run is over: the window was closed, or the replay ended.
  bool Frame(uint64_t frame);
  // Waits out the rest of a frame that began at `frameStart`, where the run holds a rate.
  void HoldRate(Clock::time_point frameStart) const;
  // The frame time figures, when asked for, once the frames are run.
  void WriteStats();
  void TearDown();

  // Frames to run; 0: until the window is closed.
  uint64_t frames() const { return frames_; }
  int exitCode() const { return exitCode_; }

 private:
  bool LoadReplay();
  bool StartGame();
  void PollEvents(glm::ivec2 windowSize, glm::ivec2 drawableSize);
  bool ReplayFrame();
  void PlayFrame(uint64_t frame, glm::ivec2 drawableSize);
  void WriteScreenshot();
  void Present(glm::ivec2 drawableSize);

  WindowOptions options_;
  bool unattended_ = false;
  uint64_t frames_ = 0;
  int exitCode_ = 0;
  std::unique_ptr<ReplayRun> replay_;
  GameWindow window_;
  std::unique_ptr<FrameRenderer> renderer_;
  std::optional<engine::Engine> eng_;
  bool servicesStarted_ = false;
  std::unique_ptr<BootStart> bootStart_;
  std::unique_ptr<LoadingPageView> pageView_;
  std::optional<AppFrame> appFrame_;
  AudioOutput audio_;
  InputBridge input_;
  std::optional<AutoplayBot> bot_;
  FrameStats stats_;
  double drawSeconds_ = 0.0;
  Clock::time_point last_;
};

bool WindowRun::LoadReplay() {
  if (options_.replay.empty()) return true;
  replay_ = std::make_unique<ReplayRun>();
  if (std::string error; !replay_->Load(options_.replay, error)) {
    engine::Console::Error("zeph play: " + error);
    return false;
  }
  options_.seed = replay_->recorded().seed;
  options_.direct = replay_->recorded().direct;
  options_.autoplay = false;
  return true;
}

int WindowRun::SetUp() {
  if (!LoadReplay()) return 1;
  unattended_ = !options_.screenshot.empty();
  frames_ = unattended_ && options_.frames == 0 ? 1 : options_.frames;

  std::string error;
  if (!window_.Open(options_.width, options_.height, unattended_, error)) {
    engine::Console::Error("zeph play: " + error);
    return 1;
  }
  renderer_ = std::make_unique<FrameRenderer>(options_.seed, GlyphAtlas::DefaultFontPath());
  if (!renderer_->Init(error)) {
    engine::Console::Error("zeph play: " + error);
    return 1;
  }

  engine::EngineOptions eo;
  eo.dataDir = options_.dataDir;
  eo.seed = options_.seed;
  const glm::ivec2 drawable = window_.drawableSize();
  eo.screenWidth = drawable.x;
  eo.screenHeight = drawable.y;

  if (unattended_) engine::Console::SetQuiet(true);
  if (!eo.dataDir.empty() && !PrepareDataFolder(eo.dataDir, error)) {
    engine::Console::Error("zeph play: " + error);
    return 1;
  }
  eng_.emplace(eo);
  if (!eo.dataDir.empty() && !eng_->prefs().persistent()) {
    engine::Console::Error("zeph play: progress cannot be kept; stopping");
    return 1;
  }
  if (options_.setup) {
    options_.setup(*eng_);
  } else {
    RegisterScenes(*eng_);
    if (!StartServices(*eng_, unattended_ || replay_, error)) {
      engine::Console::Error("zeph play: " + error);
      return 2;
    }
    servicesStarted_ = true;
  }
  if (!StartGame()) return 2;

  if (!unattended_ && !options_.mute) audio_.Open();
  if (options_.autoplay) bot_.emplace(options_.skill, options_.seed);
  // The engine calls this in its drawing step: after LateUpdate, before the frame's removals and
  // any scene switch, so what is drawn is what the frame computed.
  eng_->SetDrawHook([this] {
    const auto t = Clock::now();
    renderer_->Draw(*eng_, options_.stats, options_.stats);
    if (pageView_)
      if (const auto* page = bootStart_->page()) pageView_->Draw(*page, renderer_->target());
    audio_.Follow(*eng_);
    audio_.Play(eng_->audioEvents());
    drawSeconds_ = Since(t);
  });
  if (!bootStart_ && !eng_->LoadSceneNow(options_.scene)) {
    engine::Console::Error("zeph play: no scene named '" + options_.scene + "'");
    return 1;
  }
  if (options_.adTestPanel) services::ButtonTest::Create(eng_->scene());
  last_ = Clock::now();
  return 0;
}

// The game's own scenes start through the boot scene: loading page, node choice, version road,
// module; the module loads the match scene. Other scenes are loaded once the drawing is hooked.
bool WindowRun::StartGame() {
  const bool boot = !options_.setup && !options_.direct && options_.scene == "Game scene";
  if (boot) {
    bootStart_ = std::make_unique<BootStart>();
    BootOptions bo;
    bo.remote = options_.remote;
    bo.remoteNode = options_.remoteNode;
    bo.offline = options_.offline;
    // A person presses a node button; an unattended run answers for them.
    bo.headless = unattended_ || replay_ || !options_.remoteNode.empty();
    bo.deviceLanguage = !replay_;
    if (replay_) {
      // The start-up of `zeph sim`, which the recording began after.
      bo.offlineUnlessRemote = true;
      bo.alignSceneLoadFrames = 6;
    }
    if (std::string error; !bootStart_->Prepare(*eng_, bo, error)) {
      engine::Console::Error("zeph play: " + error);
      return false;
    }
    pageView_ = std::make_unique<LoadingPageView>();
  }
  appFrame_.emplace(*eng_, bootStart_.get());
  return true;
}

bool WindowRun::Frame(uint64_t frame) {
  const glm::ivec2 ws = window_.windowSize(), ds = window_.drawableSize();
  input_.SetSizes(ws, ds);
  PollEvents(ws, ds);
  if (input_.quitRequested()) return false;
  if (replay_) {
    if (!ReplayFrame()) return false;
    Present(ds);
    return true;
  }
  PlayFrame(frame, ds);
  return true;
}

void WindowRun::PollEvents(glm::ivec2 ws, glm::ivec2 ds) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (bootStart_ && event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) bootStart_->Pause(true);
      if (event.window.event == SDL_WINDOWEVENT_RESTORED) bootStart_->Pause(false);
    }
    // While the loading page is up, presses on it are its own.
    if (pageView_ && bootStart_->page() && pageView_->HandleEvent(event, ws, ds)) continue;
    input_.Handle(event, *eng_, renderer_->layout());
  }
}

// One frame of a replay, stepped as `zeph sim` steps it: the start-up alone until the match scene
// is entered, then the recorded input and the frame. False when the replay is over (exit code 3
// when it went otherwise than recorded).
bool WindowRun::ReplayFrame() {
  if (bootStart_ && !bootStart_->finished()) {
    appFrame_->Run(kFrame);
    return true;
  }
  std::string error;
  if (!replay_->done() && replay_->BeforeFrame(*eng_, error)) {
    appFrame_->Run(kFrame);
    replay_->AfterFrame(*eng_);
    return true;
  }
  if (error.empty()) error = replay_->Finish(*eng_);
  if (error.empty()) {
    std::cerr << "zeph play: the replay matches the recording (" << replay_->recorded().trace.size() << " frames)\n";
  } else {
    engine::Console::Error("zeph play: the replay differs from the recording: " + error);
    exitCode_ = 3;
  }
  return false;
}

void WindowRun::PlayFrame(uint64_t frame, glm::ivec2 ds) {
  eng_->screen().SetSize(ds.x, ds.y);
  // Between frames, as an event system would: Escape works the pause, buttons run their
  // handlers, and the sounds those play are started at once.
  while (input_.TakePauseRequest())
    if (auto* gm = eng_->scene().FindObjectOfType<game::GameManager>()) gm->Pause();
  for (auto& button : input_.TakeClicks())
    if (button) button->Click();
  audio_.Play(eng_->audioEvents());
  eng_->audioEvents().clear();
  renderer_->SetPressed(input_.pressedButton());
  if (bot_) bot_->Tick(*eng_);
  // Unattended runs step exactly 1/60 s a frame, however long drawing takes.
  const double dt = unattended_ ? kFrame : std::min(Since(last_), 0.25);
  last_ = Clock::now();
  drawSeconds_ = 0.0;
  const auto t0 = Clock::now();
  appFrame_->Run(dt);
  const double frameSeconds = Since(t0);

  if (unattended_ && frame + 1 == frames_) WriteScreenshot();
  const auto t1 = Clock::now();
  Present(ds);
  if (options_.stats) glFinish();
  FrameStats::Sample sample;
  sample.logic = frameSeconds - drawSeconds_;
  sample.scene = renderer_->timings().scene;
  sample.interface = renderer_->timings().interface;
  sample.passes = renderer_->sceneView().passTimes();
  sample.present = Since(t1);
  stats_.Add(sample);
}

void WindowRun::WriteScreenshot() {
  std::vector<uint8_t> rgba;
  const RenderTarget& target = renderer_->target();
  target.ReadPixels(rgba);
  if (!PngWriter::Write(options_.screenshot, target.width(), target.height(), rgba)) {
    engine::Console::Error("zeph play: cannot write " + options_.screenshot);
    exitCode_ = 1;
  } else {
    std::cerr << "zeph play: wrote " << options_.screenshot << " (" << target.width() << " × " << target.height()
              << ", frame " << frames_ << ")\n";
  }
}

void WindowRun::Present(glm::ivec2 ds) {
  renderer_->target().BlitToWindow(ds.x, ds.y);
  window_.Swap();
}

void WindowRun::HoldRate(Clock::time_point frameStart) const {
  // A replay plays at exactly 1/60 s a frame. Without vertical sync (some drivers, virtual
  // displays) the loop would spin: a person's run holds the boot object's frame rate (60, or 30
  // for a target of 29 or less) once it has set one. Unattended runs do not wait.
  double period = 0.0;
  if (replay_) {
    period = kFrame;
  } else if (!unattended_) {
    const int rate = framework::GameMain::ApplicationFrameRate;
    period = rate > 0 ? 1.0 / rate : kFrame;
  }
  const double left = period - Since(frameStart);
  if (left > 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

void WindowRun::WriteStats() {
  if (options_.stats) stats_.Write(std::cout, eng_->screen().width(), eng_->screen().height());
}

void WindowRun::TearDown() {
  if (eng_) eng_->SetDrawHook(nullptr);
  appFrame_.reset();
  if (bootStart_) {
    bootStart_->Quit();
    pageView_.reset();
    bootStart_.reset();
    BootStart::ResetProcessState();
  }
  if (servicesStarted_) StopServices();
  if (unattended_) engine::Console::SetQuiet(false);
}

}  // namespace

int RunWindow(const WindowOptions& options) {
  WindowRun run(options);
  ScopeExit tearDown([&run] { run.TearDown(); });
  if (const int code = run.SetUp()) return code;
  for (uint64_t frame = 0; run.frames() == 0 || frame < run.frames(); ++frame) {
    const auto frameStart = Clock::now();
    if (!run.Frame(frame)) break;
    run.HoldRate(frameStart);
  }
  run.WriteStats();
  tearDown.Run();
  return run.exitCode();
}

}  // namespace app::window
