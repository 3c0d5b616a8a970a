#pragma once
// AudioService: the sounds of the live content. A published sound is an asset of the resource
// manager (a ".wav" or ".ogg" file of a bundle, e.g. the play download's "sounds"), found by its
// name once its bundle is mapped. The module asks for sounds by name; the front end with a sound
// device takes the requests (TakePlays) and plays the clips' bytes (Clip), in place of its own
// synthesised sound of that name; headless the requests are only counted. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class AudioService {
 public:
  static AudioService& Instance();
  static void ResetForTests();

  // The file bytes of a published sound; none when no sound of that name is mapped (yet).
  std::optional<std::string> Clip(std::string_view name) const;
  // Asks for the sound to be played; false (nothing asked) when it is not published.
  bool Play(std::string_view name);
  // Asks for every playing sound to stop.
  void StopAll();
  void SetVolume(float volume);  // 0 to 1
  float volume() const { return volume_; }

  // The requests since the last call, for the front end: the names to start, and whether to stop
  // what plays first.
  struct Requests {
    bool stopAll = false;
    std::vector<std::string> play;
  };
  Requests TakeRequests();
  uint64_t plays() const { return plays_; }

 private:
  Requests pending_;
  float volume_ = 1.0f;
  uint64_t plays_ = 0;
};

}  // namespace framework
