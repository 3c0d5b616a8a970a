#pragma once
// Synthesizes the game's short sound effects from their clip names, so that no sound files are
// needed. Known clips: "hit", "score", "lose", "matchpoint", "fireball", and the result jingles
// ("win jingle", "lose jingle"). Other names are matched by what they contain ("click", "coin",
// "diamond", "unlock", "win", "fire", …); anything else is a soft blip. Samples are mono, in
// [−1, 1].

#include <string>
#include <string_view>
#include <vector>

namespace app::window {

class SoundSynth {
 public:
  // The synthesized effect a clip name stands for.
  static std::string Resolve(std::string_view clip);
  static std::vector<float> Synthesize(std::string_view clip, int sampleRate);
};

}  // namespace app::window
