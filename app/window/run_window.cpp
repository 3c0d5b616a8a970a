#include "app/window/run_window.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "app/autoplay_bot.h"
#include "app/boot_start.h"
#include "app/data_folder.h"
#include "app/game_setup.h"
#include "app/replay_run.h"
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

// One frame of a replay, stepped as `zeph sim` steps it: the start-up alone until the match scene
// is entered, then the recorded input, the services and the frame. False when the replay is over
// (`exitCode` 3 when it went otherwise than recorded).
bool RunReplayFrame(engine::Engine& eng, ReplayRun& replay, BootStart* boot, int& exitCode) {
  if (boot && !boot->finished()) {
    boot->Pump(kFrame);
    eng.RunFrame(kFrame);
    return true;
  }
  std::string error;
  if (!replay.done() && replay.BeforeFrame(eng, error)) {
    PumpServices(kFrame);
    eng.RunFrame(kFrame);
    replay.AfterFrame(eng);
    return true;
  }
  if (error.empty()) error = replay.Finish(eng);
  if (error.empty()) {
    std::cerr << "zeph play: the replay matches the recording (" << replay.recorded().trace.size() << " frames)\n";
  } else {
    engine::Console::Error("zeph play: the replay differs from the recording: " + error);
    exitCode = 3;
  }
  return false;
}

}  // namespace

int RunWindow(const WindowOptions& given) {
  WindowOptions options = given;
  std::unique_ptr<ReplayRun> replay;
  if (!options.replay.empty()) {
    replay = std::make_unique<ReplayRun>();
    if (std::string error; !replay->Load(options.replay, error)) {
      engine::Console::Error("zeph play: " + error);
      return 1;
    }
    options.seed = replay->recorded().seed;
    options.direct = replay->recorded().direct;
    options.autoplay = false;
  }
  const bool unattended = !options.screenshot.empty();
  const uint64_t frames = unattended && options.frames == 0 ? 1 : options.frames;

  GameWindow window;
  std::string error;
  if (!window.Open(options.width, options.height, unattended, error)) {
    engine::Console::Error("zeph play: " + error);
    return 1;
  }
  FrameRenderer renderer(options.seed, GlyphAtlas::DefaultFontPath());
  if (!renderer.Init(error)) {
    engine::Console::Error("zeph play: " + error);
    return 1;
  }

  engine::EngineOptions eo;
  eo.dataDir = options.dataDir;
  eo.seed = options.seed;
  const glm::ivec2 drawable = window.drawableSize();
  eo.screenWidth = drawable.x;
  eo.screenHeight = drawable.y;

  if (unattended) engine::Console::SetQuiet(true);
  if (!eo.dataDir.empty() && !PrepareDataFolder(eo.dataDir, error)) {
    engine::Console::Error("zeph play: " + error);
    return 1;
  }
  engine::Engine eng(eo);
  if (!eo.dataDir.empty() && !eng.prefs().persistent()) {
    engine::Console::Error("zeph play: progress cannot be kept; stopping");
    return 1;
  }
  if (options.setup) {
    options.setup(eng);
  } else {
    RegisterScenes(eng);
    if (!StartServices(eng, unattended || replay, error)) {
      engine::Console::Error("zeph play: " + error);
      return 2;
    }
  }

  // The game's own scenes start through the boot scene: loading page, node choice, version road,
  // module; the module loads the match scene.
  const bool boot = !options.setup && !options.direct && options.scene == "Game scene";
  std::unique_ptr<BootStart> bootStart;
  std::unique_ptr<LoadingPageView> pageView;
  if (boot) {
    bootStart = std::make_unique<BootStart>();
    BootOptions bo;
    bo.remote = options.remote;
    bo.remoteNode = options.remoteNode;
    bo.offline = options.offline;
    // A person presses a node button; an unattended run answers for them.
    bo.headless = unattended || replay || !options.remoteNode.empty();
    bo.deviceLanguage = !replay;
    if (replay) {
      // The start-up of `zeph sim`, which the recording began after.
      bo.offlineUnlessRemote = true;
      bo.alignSceneLoadFrames = 6;
    }
    if (!bootStart->Prepare(eng, bo, error)) {
      engine::Console::Error("zeph play: " + error);
      return 2;
    }
    pageView = std::make_unique<LoadingPageView>();
  }

  AudioOutput audio;
  if (!unattended && !options.mute) audio.Open();
  InputBridge input;
  std::optional<AutoplayBot> bot;
  if (options.autoplay) bot.emplace(options.skill, options.seed);
  FrameStats stats;

  double drawSeconds = 0.0;
  // The engine calls this in its drawing step: after LateUpdate, before the frame's removals and
  // any scene switch, so what is drawn is what the frame computed.
  eng.SetDrawHook([&] {
    const auto t = Clock::now();
    renderer.Draw(eng, options.stats, options.stats);
    if (pageView)
      if (const auto* page = bootStart->page()) pageView->Draw(*page, renderer.target());
    audio.Follow(eng);
    audio.Play(eng.audioEvents());
    drawSeconds = Since(t);
  });
  if (!boot && !eng.LoadSceneNow(options.scene)) {
    engine::Console::Error("zeph play: no scene named '" + options.scene + "'");
    return 1;
  }
  if (options.adTestPanel) services::ButtonTest::Create(eng.scene());

  int exitCode = 0;
  auto last = Clock::now();
  for (uint64_t frame = 0; frames == 0 || frame < frames; ++frame) {
    const auto frameStart = Clock::now();
    const glm::ivec2 ws = window.windowSize(), ds = window.drawableSize();
    input.SetSizes(ws, ds);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (bootStart && event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) bootStart->Pause(true);
        if (event.window.event == SDL_WINDOWEVENT_RESTORED) bootStart->Pause(false);
      }
      // While the loading page is up, presses on it are its own.
      if (pageView && bootStart->page() && pageView->HandleEvent(event, ws, ds)) continue;
      input.Handle(event, eng, renderer.layout());
    }
    if (input.quitRequested()) break;
    if (replay) {
      if (!RunReplayFrame(eng, *replay, bootStart.get(), exitCode)) break;
      renderer.target().BlitToWindow(ds.x, ds.y);
      window.Swap();
      const double left = kFrame - Since(frameStart);
      if (left > 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(left));
      continue;
    }
    eng.screen().SetSize(ds.x, ds.y);

    // Between frames, as an event system would: Escape works the pause, buttons run their
    // handlers, and the sounds those play are started at once.
    while (input.TakePauseRequest())
      if (auto* gm = eng.scene().FindObjectOfType<game::GameManager>()) gm->Pause();
    for (auto& button : input.TakeClicks())
      if (button) button->Click();
    audio.Play(eng.audioEvents());
    eng.audioEvents().clear();
    renderer.SetPressed(input.pressedButton());
    if (bot) bot->Tick(eng);
    const double dt = unattended ? kFrame : std::min(Since(last), 0.25);
    PumpServices(dt);
    if (bootStart) bootStart->Pump(dt);

    // Unattended runs step exactly 1/60 s a frame, however long drawing takes.
    last = Clock::now();
    drawSeconds = 0.0;
    const auto t0 = Clock::now();
    eng.RunFrame(dt);
    const double frameSeconds = Since(t0);

    if (unattended && frame + 1 == frames) {
      std::vector<uint8_t> rgba;
      renderer.target().ReadPixels(rgba);
      if (!PngWriter::Write(options.screenshot, renderer.target().width(), renderer.target().height(), rgba)) {
        engine::Console::Error("zeph play: cannot write " + options.screenshot);
        exitCode = 1;
      } else {
        std::cerr << "zeph play: wrote " << options.screenshot << " (" << renderer.target().width() << " × "
                  << renderer.target().height() << ", frame " << frames << ")\n";
      }
    }
    const auto t1 = Clock::now();
    renderer.target().BlitToWindow(ds.x, ds.y);
    window.Swap();
    if (options.stats) glFinish();
    FrameStats::Sample sample;
    sample.logic = frameSeconds - drawSeconds;
    sample.scene = renderer.timings().scene;
    sample.interface = renderer.timings().interface;
    sample.passes = renderer.sceneView().passTimes();
    sample.present = Since(t1);
    stats.Add(sample);

    // Without vertical sync (some drivers, virtual displays) the loop would spin: hold 60 fps.
    if (!unattended) {
      // The boot object's frame rate (60, or 30 for a target of 29 or less) once it has set one.
      const int rate = framework::GameMain::ApplicationFrameRate;
      const double left = (rate > 0 ? 1.0 / rate : kFrame) - Since(frameStart);
      if (left > 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
  }
  if (options.stats) stats.Write(std::cout, eng.screen().width(), eng.screen().height());
  eng.SetDrawHook(nullptr);
  if (bootStart) {
    bootStart->Quit();
    pageView.reset();
    bootStart.reset();
    BootStart::ResetProcessState();
  }
  if (!options.setup) StopServices();
  return exitCode;
}

}  // namespace app::window
