#pragma once
// A replay of a headless run: the seed and the settings that shape play, every press the bot made
// (frame, position) and every button it clicked, a fingerprint of each frame, the match scores and
// the stored keys at the end. Frames count from the first frame of the match scene. Playing the
// presses again must give the same frames, scores and keys; the first difference is named.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Engine;
class PlayerPrefs;
}  // namespace engine

namespace app {

class Replay {
 public:
  enum class Kind { Down, Up, Click };
  struct Event {
    uint64_t frame = 0;
    Kind kind = Kind::Down;
    float x = 0.0f, y = 0.0f;  // pixels, origin bottom-left (Down, Up)
    std::string button;        // the clicked button's object name (Click)
  };

  // The settings that shape play.
  uint64_t seed = 1;
  double skill = 0.7;
  uint64_t matches = 3;
  uint64_t frames = 0;  // the frame limit of the run (0: none)
  bool direct = false;
  int screenWidth = 0, screenHeight = 0;

  std::vector<Event> events;
  std::vector<uint16_t> trace;  // one fingerprint per frame
  std::vector<std::string> scores;
  std::map<std::string, std::string> keys;

  // While recording: the frame the next presses belong to.
  void BeginFrame(uint64_t frame) { frame_ = frame; }
  void Press(float x, float y) { events.push_back({frame_, Kind::Down, x, y, {}}); }
  void Release(float x, float y) { events.push_back({frame_, Kind::Up, x, y, {}}); }
  void Click(const std::string& button) { events.push_back({frame_, Kind::Click, 0.0f, 0.0f, button}); }
  // Adds the fingerprint of the frame just run.
  void Trace(engine::Engine& engine);
  // The stored keys, without those that follow the calendar rather than play.
  void TakeKeys(const engine::PlayerPrefs& prefs);

  // Empty when `replayed` matches this recording, else the first difference.
  std::string FirstDifference(const Replay& replayed) const;

  bool Save(const std::string& path, std::string& error) const;
  bool Load(const std::string& path, std::string& error);

 private:
  uint64_t frame_ = 0;
};

}  // namespace app
