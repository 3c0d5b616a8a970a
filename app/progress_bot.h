#pragma once
// The autoplay bot's hands outside the rallies, playing through the scenes as a person would: in the
// results it taps on, sometimes at once and sometimes only after the timer bar has filled; after a
// tournament win it presses the bonus button; and when it can afford a locked character it opens
// the shop from the match, browses to that character, unlocks it and plays with it. Delays are real
// time. It draws from its own generator.

#include <cstdint>

#include "app/replay.h"
#include "engine/core/random.h"
#include "engine/scene/ref.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game {
class DanceScene;
class GameManager;
class PlayerShop;
}  // namespace game

namespace app {

class ProgressBot {
 public:
  explicit ProgressBot(uint64_t seed);

  // Queues this frame's input for the results scene and the shop, and opens the shop from a match
  // when that is worth it. True when the scene is one of those (the rally bot then stays idle).
  bool Tick(engine::Engine& engine);

  uint64_t shopVisits() const { return shopVisits_; }
  void SetRecorder(Replay* recorder) { recorder_ = recorder; }

 private:
  void TickResults(engine::Engine& engine, game::DanceScene& results);
  void TickShop(engine::Engine& engine, game::PlayerShop& shop);
  void TickMatch(engine::Engine& engine, game::GameManager& match);
  void Tap(engine::Engine& engine);
  // Counts down a pause of a person's pace; true when it has run out (then a new one is drawn).
  bool Ready(double minSeconds, double maxSeconds);
  bool Click(const engine::GameObject* button);

  engine::Random rng_;
  engine::Ref<game::DanceScene> results_;
  engine::Ref<game::PlayerShop> shop_;
  engine::Ref<game::GameManager> match_;
  // The match scene's one character button, found once per match, shown or not.
  engine::Ref<engine::GameObject> characterButton_;
  bool holding_ = false;
  bool tapEarly_ = false;
  bool tapped_ = false;
  bool shopPlanned_ = false;
  int waitFrames_ = -1;  // −1: no pause running
  int knownPrice_ = -1;  // the price seen on the last shop visit; −1: never visited
  uint64_t shopVisits_ = 0;
  Replay* recorder_ = nullptr;
};

}  // namespace app
