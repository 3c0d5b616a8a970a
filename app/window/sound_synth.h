#pragma once
// Synthesizes the game's short sound effects from their clip names, so that no sound files are
// needed. Known clips: "hit" (the racket's pock), "bounce", "net", "score", "lose", "matchpoint",
// "fireball", the crowd's "applause", "groan" and "murmur", and the jingles ("win jingle", "lose
// jingle", "tournament jingle"). Other names are matched by what they contain ("click", "coin",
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
