/*
 * Builds each effect as a buffer of mono samples computed from formulas. Synthesize turns the clip
 * name into one of a fixed set of names through Resolve, runs the matching recipe, and passes the
 * result through Limited. Tonal effects are tables of notes added together by AddNotes; the others
 * shape noise and sine waves sample by sample. Noise always starts from the same seed, so a clip
 * at a given rate gives the same samples each time. A name returned by Resolve needs its own
 * branch in Synthesize, or it ends up as the blip.
 */
#include "app/window/sound_synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace app::window {

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower is undefined for negative values, which plain char
  // can hold for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Has(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (s.find(w) != std::string::npos) return true;
  return false;
}

// A deterministic noise source (the effects sound the same every run).
class Noise {
 public:
  float Next() {
    // An xorshift step. It never reaches zero from a nonzero state, but would stay at zero for
    // ever, so the seed must not be 0.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The remainder runs from 0 to 20000, which maps to −1 to 1 inclusive.
    return static_cast<float>(state_ % 20001u) / 10000.0f - 1.0f;
  }

 private:
  uint32_t state_ = 2463534242u;
};

struct Note {
  double start;     // seconds
  double freq;      // Hz
  double length;    // seconds until it has faded
  double gain;
  double glide = 0.0;  // frequency change per second, as a fraction
};

// Bell-like tones: a sine with a little of its octave, a fast attack and an exponential decay.
void AddNotes(std::vector<float>& out, int rate, const std::vector<Note>& notes, double harmonic = 0.3) {
  for (const Note& n : notes) {
    const auto first = static_cast<size_t>(n.start * rate);
    const auto count = static_cast<size_t>(n.length * rate);
    // The buffer grows to the latest note end, so notes may overlap and come in any order. A note
    // at 0.14 s lasting 0.45 s needs 0.59 s.
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double f = n.freq * (1.0 + n.glide * t);
      // Phase is summed step by step so that a gliding pitch bends smoothly, without jumps in the
      // wave.
      phase += kTwoPi * f / rate;
      // The 5 ms rise avoids a click at the start. The decay is tied to the note's length and
      // leaves about 2% at its end, wherever that falls.
      const double env = std::min(1.0, t / 0.005) * std::exp(-4.0 * t / n.length);
      const double s = std::sin(phase) + harmonic * std::sin(2.0 * phase) + 0.12 * std::sin(3.0 * phase);
      // Dividing by the sum of the partials' weights keeps a single note within its gain.
      out[first + i] += static_cast<float>(n.gain * env * s / (1.0 + harmonic + 0.12));
    }
  }
}

// A one-pole low-pass over the noise source, `cutoff` in Hz.
class Muffled {
 public:
  // Turns the cutoff into the share of the gap closed per sample: 2500 Hz at a rate of 44100 gives
  // about 0.30. A lower cutoff gives a smaller share and a duller sound.
  Muffled(int rate, double cutoff) : a_(1.0 - std::exp(-kTwoPi * cutoff / rate)) {}
  double Next(Noise& noise) { return y_ += a_ * (noise.Next() - y_); }

 private:
  double a_, y_ = 0.0;
};

// `seconds` of samples, each `at(t)` at its time t; `at` keeps its own state from sample to sample.
template <class F>
std::vector<float> Render(double seconds, int rate, F at) {
  std::vector<float> out(static_cast<size_t>(seconds * rate));
  // Times are visited strictly in order, which callbacks with a filter or noise source inside
  // depend on.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(at(static_cast<double>(i) / rate));
  return out;
}

// The racket's pock: a hard, hollow knock of the strings with a little ring of the frame.
std::vector<float> Hit(int rate) {
  Noise noise;
  Muffled knock(rate, 2500.0);
  return Render(0.12, rate, [&](double t) {
    // The divisor in each exp is a decay time in seconds. The noise is gone after a few
    // milliseconds and makes the knock, while the slower 430 Hz and 2900 Hz parts carry the ring.
    const double strings = 0.55 * std::sin(kTwoPi * 1150.0 * t) * std::exp(-t / 0.008);
    const double hollow = 0.45 * std::sin(kTwoPi * 430.0 * t + 0.4) * std::exp(-t / 0.022);
    const double frame = 0.12 * std::sin(kTwoPi * 2900.0 * t) * std::exp(-t / 0.03);
    return strings + hollow + frame + 0.7 * knock.Next(noise) * std::exp(-t / 0.003);
  });
}

// The ball on the court: a soft, low thud.
std::vector<float> Bounce(int rate) {
  Noise noise;
  Muffled dull(rate, 900.0);
  return Render(0.1, rate, [&](double t) {
    // Since t also multiplies the bracket, the heard pitch falls by 600 Hz per second, from 170 Hz
    // to 110 Hz at the end.
    const double thud = 0.6 * std::sin(kTwoPi * (170.0 - 300.0 * t) * t) * std::exp(-t / 0.02);
    return thud + 0.8 * dull.Next(noise) * std::exp(-t / 0.006);
  });
}

// The ball in the net: a dull shake of the mesh.
std::vector<float> Net(int rate) {
  Noise noise;
  Muffled mesh(rate, 700.0);
  return Render(0.3, rate, [&](double t) {
    // The 28 Hz term swings the loudness between 0.4 and 1.0 of its envelope, which gives the
    // shaking.
    const double rattle = 1.4 * mesh.Next(noise) * std::exp(-t / 0.07) * (0.7 + 0.3 * std::sin(kTwoPi * 28.0 * t));
    return rattle + 0.35 * std::sin(kTwoPi * 95.0 * t) * std::exp(-t / 0.05);
  });
}

// Applause: many hands, each clap a short burst of bright noise, swelling and dying away.
std::vector<float> Applause(int rate, double seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * rate));
  // Separate sources keep the clap times independent of how many noise samples each clap uses.
  Noise noise, timing;
  const auto clap = static_cast<size_t>(0.012 * rate);
  for (double at = 0.0; at < seconds - 0.02;) {
    at += 0.004 + 0.012 * (0.5 + 0.5 * timing.Next());  // about 120 claps a second
    // Loudness is full after 0.15 s, holds until 0.5 s, then decays in proportion to the length;
    // at 2.4 s it is down to about 0.17.
    const double env = std::min(1.0, at / 0.15) * std::exp(-2.2 * std::max(0.0, at - 0.5) / seconds);
    const double gain = env * (0.15 + 0.1 * timing.Next());
    Muffled body(rate, 2500.0 + 1500.0 * timing.Next());
    const auto first = static_cast<size_t>(at * rate);
    // A clap that starts near the end is cut off at the buffer's edge.
    for (size_t i = 0; i < clap && first + i < out.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      out[first + i] += static_cast<float>(gain * (noise.Next() - body.Next(noise)) * std::exp(-t / 0.0035));
    }
  }
  return out;
}

// The crowd's groan: many voices on a falling "oh", through a dull filter.
std::vector<float> Groan(int rate) {
  const double seconds = 1.3;
  std::vector<float> out(static_cast<size_t>(seconds * rate));
  Noise noise;
  Muffled breath(rate, 500.0);
  const double voices[] = {150.0, 183.0, 207.0, 231.0, 262.0, 296.0};
  // Different starting phases keep the voices from beginning in step as one loud peak.
  double phases[6] = {0, 1, 2, 3, 4, 5};
  double low = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0.0;
    for (int k = 0; k < 6; ++k) {
      // Every voice drops by 22% over the groan, so the 150 Hz one ends at 117 Hz.
      phases[k] += kTwoPi * voices[k] * (1.0 - 0.22 * t / seconds) / rate;
      v += std::sin(phases[k]) + 0.5 * std::sin(2.0 * phases[k]) + 0.25 * std::sin(3.0 * phases[k]);
    }
    // The same one-pole filter as Muffled, written out because its input is the summed voices, not
    // noise.
    low += (1.0 - std::exp(-kTwoPi * 650.0 / rate)) * (v - low);
    const double env = std::min(1.0, t / 0.12) * std::pow(std::max(0.0, 1.0 - t / seconds), 1.5);
    out[i] = static_cast<float>(env * (0.09 * low + 0.5 * breath.Next(noise)));
  }
  return out;
}

// The stands between points: a low murmur of talk, faded at both ends so that copies overlap.
std::vector<float> Murmur(int rate) {
  const double seconds = 4.0;
  Noise noise;
  Muffled talk(rate, 380.0), hiss(rate, 1400.0);
  return Render(seconds, rate, [&](double t) {
    const double swell = 0.75 + 0.25 * std::sin(kTwoPi * 0.7 * t) * std::sin(kTwoPi * 0.23 * t + 1.0);
    // The ramps last 0.6 s, and SoundCues starts a new copy every 3.4 s, just as the old one
    // begins to fade. At 3.7 s both are at half, so the level holds; a change to the length or
    // ramp needs a matching change to kMurmurEvery.
    const double edge = std::min({1.0, t / 0.6, (seconds - t) / 0.6});
    return edge * swell * (2.2 * talk.Next(noise) + 0.25 * hiss.Next(noise));
  });
}

std::vector<float> Fireball(int rate) {
  std::vector<float> out(static_cast<size_t>(0.75 * rate));
  Noise noise;
  double low = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // Noise through a low-pass whose cut-off sweeps up: a rising whoosh.
    const double cutoff = 300.0 + 3200.0 * (t / 0.75);
    // Recomputed for each sample because the cutoff climbs from 300 to 3500 Hz, whereas Muffled
    // fixes its own when constructed.
    const double a = 1.0 - std::exp(-kTwoPi * cutoff / rate);
    low += a * (noise.Next() - low);
    // Half a sine arch, loudest at 0.375 s and back to almost nothing at the end, with a softer
    // first 50 ms.
    const double env = std::sin(3.14159 * std::min(1.0, t / 0.75)) * std::min(1.0, t / 0.05);
    const double rumble = 0.3 * std::sin(kTwoPi * (70.0 + 40.0 * t) * t);
    out[i] = static_cast<float>(env * (0.9 * low + rumble));
  }
  return out;
}

std::vector<float> Blip(int rate, double freq, double length) {
  std::vector<float> out;
  AddNotes(out, rate, {{0.0, freq, length, 0.6}}, 0.1);
  return out;
}

// Keeps overlapping partials from clipping.
std::vector<float> Limited(std::vector<float> s) {
  float peak = 0.0f;
  for (float x : s) peak = std::max(peak, std::abs(x));
  // The whole buffer is scaled by one factor, so its shape is kept: a peak of 1.5 multiplies
  // everything by 0.6. Quieter or empty buffers pass unchanged.
  if (peak > 0.9f)
    for (float& x : s) x *= 0.9f / peak;
  return s;
}

}  // namespace

// Case is ignored and exact names win first; without that, "tournament jingle" would be caught by
// the jingle rule below. The remaining rules look for substrings, and the first match decides, so
// their order is part of the result.
std::string SoundSynth::Resolve(std::string_view clip) {
  const std::string s = Lower(clip);
  for (const char* exact : {"hit", "score", "lose", "matchpoint", "fireball", "click", "coin", "bounce", "net",
                            "applause", "groan", "murmur", "tournament jingle"})
    if (s == exact) return exact;
  // Tested before the plain win and lose words so that "LoseJingle" becomes the long tune and not
  // the short "lose" effect.
  if (Has(s, {"jingle", "result", "fanfare"})) return Has(s, {"lose", "loss", "fail", "sad"}) ? "lose jingle" : "win jingle";
  if (Has(s, {"match"})) return "matchpoint";
  // Comes before the "ball" rule, so "FireBallHit" is a fireball and not a racket hit.
  if (Has(s, {"fire"})) return "fireball";
  // Any name containing these letters matches: "window click" gives the win jingle, as this rule
  // precedes the click rule.
  if (Has(s, {"win", "victory", "winner"})) return "win jingle";
  if (Has(s, {"lose", "loss", "fail", "miss"})) return "lose";
  if (Has(s, {"click", "btn", "button", "tap"})) return "click";
  if (Has(s, {"coin", "diamond", "gem", "unlock", "buy", "reward"})) return "coin";
  if (Has(s, {"score", "point", "cheer"})) return "score";
  if (Has(s, {"hit", "racket", "ball", "serve"})) return "hit";
  return "blip";
}

std::vector<float> SoundSynth::Synthesize(std::string_view clip, int rate) {
  const std::string name = Resolve(clip);
  std::vector<float> out;
  if (name == "hit") {
    out = Hit(rate);
  } else if (name == "bounce") {
    out = Bounce(rate);
  } else if (name == "net") {
    out = Net(rate);
  } else if (name == "applause") {
    out = Applause(rate, 2.4);
  } else if (name == "groan") {
    out = Groan(rate);
  } else if (name == "murmur") {
    out = Murmur(rate);
  } else if (name == "tournament jingle") {
    // A short fanfare: up the chord twice, then the chord held.
    AddNotes(out, rate,
             {{0.0, 523.0, 0.18, 0.4}, {0.1, 659.0, 0.18, 0.4}, {0.2, 784.0, 0.18, 0.4}, {0.3, 1047.0, 0.25, 0.45},
              {0.5, 784.0, 0.15, 0.35}, {0.6, 1047.0, 0.15, 0.4}, {0.7, 1319.0, 0.3, 0.45},
              {0.9, 523.0, 1.1, 0.35}, {0.9, 659.0, 1.1, 0.3}, {0.9, 784.0, 1.1, 0.3}, {0.9, 1047.0, 1.1, 0.35}},
             0.35);
  } else if (name == "fireball") {
    out = Fireball(rate);
  } else if (name == "score") {
    AddNotes(out, rate, {{0.0, 784.0, 0.3, 0.5}, {0.07, 988.0, 0.3, 0.5}, {0.14, 1319.0, 0.45, 0.55}});
  } else if (name == "lose") {
    // The negative glides make both notes sag: the second slides from 311 Hz to about 290 Hz over
    // its 0.45 s.
    AddNotes(out, rate, {{0.0, 392.0, 0.32, 0.55, -0.1}, {0.17, 311.0, 0.45, 0.55, -0.15}}, 0.5);
  } else if (name == "matchpoint") {
    AddNotes(out, rate,
             {{0.0, 523.0, 0.2, 0.45}, {0.09, 659.0, 0.2, 0.45}, {0.18, 784.0, 0.2, 0.45}, {0.27, 1047.0, 0.7, 0.55}},
             0.45);
  } else if (name == "win jingle") {
    // The last two notes start together at 0.68 s and close the tune as a held chord.
    AddNotes(out, rate,
             {{0.0, 523.0, 0.3, 0.45}, {0.12, 659.0, 0.3, 0.45}, {0.24, 784.0, 0.3, 0.45}, {0.36, 1047.0, 0.4, 0.5},
              {0.56, 784.0, 0.25, 0.4}, {0.68, 1047.0, 0.9, 0.55}, {0.68, 1319.0, 0.9, 0.3}});
  } else if (name == "lose jingle") {
    AddNotes(out, rate,
             {{0.0, 392.0, 0.45, 0.45}, {0.22, 349.0, 0.45, 0.45}, {0.44, 311.0, 0.45, 0.45}, {0.66, 262.0, 1.0, 0.5, -0.04}},
             0.5);
  } else if (name == "click") {
    out = Blip(rate, 1400.0, 0.05);
  } else if (name == "coin") {
    AddNotes(out, rate, {{0.0, 1319.0, 0.15, 0.45}, {0.07, 1976.0, 0.4, 0.5}}, 0.2);
  } else {
    // Takes "blip" itself and any resolved name without a branch above, so the result is never
    // empty at ordinary sample rates.
    out = Blip(rate, 660.0, 0.15);
  }
  return Limited(std::move(out));
}

}  // namespace app::window
