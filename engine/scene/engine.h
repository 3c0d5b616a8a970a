#pragma once
// The engine: owns the scene, the clocks, the generator, input, physics, sound state and the
// preference store, and runs one frame at a time:
//
//   input → pending Starts → fixed physics steps (with contact and trigger callbacks) → Update →
//   due sequences → LateUpdate → drawing → end-of-frame removals → scene switch
//
// Several engines may exist (tests); each is independent. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/audio_listener.h"
#include "engine/anim/sound_event.h"
#include "engine/assets/builtin_assets.h"
#include "engine/core/game_time.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_settings.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/sequence_scheduler.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/screen.h"

namespace engine {

struct EngineOptions {
  // Folder of the preference store ("prefs.sqlite"); empty: a store in memory only.
  std::filesystem::path dataDir;
  uint64_t seed = 1;
  int screenWidth = Screen::kDesignWidth;
  int screenHeight = Screen::kDesignHeight;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  GameTime& time() { return time_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  Screen& screen() { return screen_; }
  AudioListener& audio() { return audio_; }
  PhysicsWorld& physics() { return *physics_; }
  Scene& scene() { return *scene_; }
  SceneManager& scenes() { return scenes_; }
  PlayerPrefs& prefs() { return *prefs_; }
  RenderSettings& renderSettings() { return render_; }
  BuiltinAssets& assets() { return assets_; }
  SequenceScheduler& sequences() { return sequences_; }
  const EngineOptions& options() const { return options_; }

  // Sounds played during the current frame; the window drains them, headless they are dropped
  // at the start of the next frame.
  std::vector<SoundEvent>& audioEvents() { return audioEvents_; }

  // Loads a registered scene at once (outside a frame): for start-up and tests.
  bool LoadSceneNow(std::string_view name);

  // Runs one frame that took `realSeconds` of real time.
  void RunFrame(double realSeconds);

  // Called in the drawing step of every frame (the window's renderer).
  void SetDrawHook(std::function<void()> hook) { drawHook_ = std::move(hook); }

  // The engine of the running game, for process-wide objects that are not scene objects
  // (the advertising and analytics managers); the last engine constructed and still alive.
  static Engine* Current();

 private:
  void SwitchScene(const std::string& name);

  EngineOptions options_;
  GameTime time_;
  Random random_;
  Input input_;
  Screen screen_;
  AudioListener audio_;
  RenderSettings render_;
  BuiltinAssets assets_;
  SceneManager scenes_;
  std::unique_ptr<PlayerPrefs> prefs_;
  std::unique_ptr<PhysicsWorld> physics_;
  SequenceScheduler sequences_;
  std::unique_ptr<Scene> scene_;
  std::vector<SoundEvent> audioEvents_;
  std::function<void()> drawHook_;
  double physicsAccumulator_ = 0.0;
  Engine* previous_ = nullptr;
};

}  // namespace engine
