/*
 * Turns a run into data that can be stored and compared: each frame is hashed to 16 bits, and the
 * settings, presses, scores and keys go into a JSON file. Save writes the short fields through the
 * JSON library and appends the presses and the trace by hand; Load reads the same shape back.
 * FirstDifference compares the recording with a second Replay, which must have been filled by the
 * same Trace and TakeKeys calls.
 */
#include "app/replay.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>

#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/store/player_prefs.h"
#include "game/shared/prefs_keys.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kFormat = "zeph replay 1";

class Fnv {
 public:
  template <class T>
  void Add(const T& value) {
    // The bytes are hashed as they lie in memory, so the result depends on the type's size and
    // layout: 0.0f and -0.0f give different hashes although they compare equal.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 1099511628211ULL;
  }
  // XORs the four 16-bit quarters together, so every part of the hash counts. Two different frames
  // can still share a value, about once in 65536.
  uint16_t Fold() const { return static_cast<uint16_t>(hash_ ^ (hash_ >> 16) ^ (hash_ >> 32) ^ (hash_ >> 48)); }

 private:
  uint64_t hash_ = 14695981039346656037ULL;
};

const char* KindName(Replay::Kind kind) {
  switch (kind) {
    case Replay::Kind::Down: return "down";
    case Replay::Kind::Up: return "up";
    case Replay::Kind::Click: return "click";
  }
  return "";
}

// Four digits for each value, high digit first and with leading zeros, so no separator is needed:
// 10 and 255 become "000a00ff".
std::string Hex(const std::vector<uint16_t>& trace) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(trace.size() * 4);
  for (uint16_t v : trace)
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 15];
  return out;
}

// Accepts lower-case digits only, as Hex writes them. Empty text gives an empty trace; on a bad
// digit the trace keeps the values read so far.
bool FromHex(const std::string& text, std::vector<uint16_t>& trace) {
  if (text.size() % 4) return false;
  trace.clear();
  for (size_t i = 0; i < text.size(); i += 4) {
    uint16_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = static_cast<uint16_t>(v * 16 + d);
    }
    trace.push_back(v);
  }
  return true;
}

}  // namespace

void Replay::Trace(engine::Engine& eng) {
  // The shared generator's position catches any difference in the draws; the objects' places and
  // the clock catch the rest.
  Fnv h;
  // The order of these calls is part of the fingerprint: adding, dropping or moving one makes
  // traces already saved stop matching.
  h.Add(eng.random().state());
  h.Add(eng.time().time());
  h.Add(eng.time().timeScale());
  for (char c : eng.scene().name()) h.Add(c);
  for (const auto& object : eng.scene().objects()) {
    // The camera only looks on: where it stands is no part of the run.
    if (object->GetComponent<engine::Camera>()) continue;
    h.Add(object->activeSelf());
    h.Add(object->transform().position());
  }
  trace.push_back(h.Fold());
}

void Replay::TakeKeys(const engine::PlayerPrefs& prefs) {
  keys = prefs.Entries();
  keys.erase(std::string(game::PrefsKeys::DayNum));
}

// The trace is compared first because it tells the moment play parted; a changed score or key is
// usually the result of an earlier frame.
std::string Replay::FirstDifference(const Replay& replayed) const {
  const size_t frames = std::min(trace.size(), replayed.trace.size());
  for (size_t f = 0; f < frames; ++f)
    if (trace[f] != replayed.trace[f]) return "frame " + std::to_string(f) + " differs from the recording";
  if (trace.size() != replayed.trace.size())
    return "the recording has " + std::to_string(trace.size()) + " frames, the replay " +
           std::to_string(replayed.trace.size());
  // Runs to the longer list, so a match that only one side has is compared with "none" and
  // reported.
  for (size_t m = 0; m < std::max(scores.size(), replayed.scores.size()); ++m) {
    const std::string a = m < scores.size() ? scores[m] : "none", b = m < replayed.scores.size() ? replayed.scores[m] : "none";
    if (a != b) return "match " + std::to_string(m + 1) + ": recorded " + a + ", replayed " + b;
  }
  for (const auto& [key, value] : keys) {
    auto it = replayed.keys.find(key);
    if (it == replayed.keys.end()) return "stored key \"" + key + "\" is missing (recorded " + value + ")";
    if (it->second != value) return "stored key \"" + key + "\": recorded " + value + ", replayed " + it->second;
  }
  // The loop above looks up the recorded keys only; this one finds keys that the replay alone has.
  for (const auto& [key, value] : replayed.keys)
    if (!keys.count(key)) return "stored key \"" + key + "\" was not in the recording (replayed " + value + ")";
  return {};
}

bool Replay::Save(const std::string& path, std::string& error) const {
  Json j;
  j["format"] = kFormat;
  j["seed"] = seed;
  j["skill"] = skill;
  j["matches"] = matches;
  j["frames"] = frames;
  j["direct"] = direct;
  j["screen"] = {screenWidth, screenHeight};
  Json list = Json::array();
  for (const Event& e : events) {
    if (e.kind == Kind::Click)
      list.push_back({e.frame, KindName(e.kind), e.button});
    else
      list.push_back({e.frame, KindName(e.kind), e.x, e.y});
  }
  j["scores"] = scores;
  j["keys"] = keys;
  // One press a line, the settings above them: a person can read and edit the file.
  std::string text = j.dump(1);
  text.resize(text.size() - 2);  // the closing brace and the line break before it
  text += ",\n \"presses\": [";
  // The comma goes before each press except the first. With no presses the array is left empty,
  // which is still valid JSON.
  for (size_t i = 0; i < list.size(); ++i) text += (i ? ",\n  " : "\n  ") + list[i].dump();
  text += "\n ],\n \"trace\": \"" + Hex(trace) + "\"\n}\n";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test, since a failed write may only show when the buffer is flushed.
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Fills the fields as it reads them, so after a false return the object may hold a mix of old and
// new values and should not be played.
bool Replay::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  // The last argument turns exceptions off: text that is not JSON comes back as a discarded value.
  const Json j = Json::parse(in, nullptr, false);
  auto fail = [&](const std::string& what) {
    error = path + ": " + what;
    return false;
  };
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  if (j.value("format", "") != kFormat) return fail("not a replay (no \"format\": \"" + std::string(kFormat) + "\")");
  try {
    seed = j.at("seed").get<uint64_t>();
    skill = j.at("skill").get<double>();
    matches = j.at("matches").get<uint64_t>();
    // The one setting that may be absent; it then means no frame limit.
    frames = j.value("frames", uint64_t{0});
    direct = j.at("direct").get<bool>();
    screenWidth = j.at("screen").at(0).get<int>();
    screenHeight = j.at("screen").at(1).get<int>();
    events.clear();
    for (const Json& e : j.at("presses")) {
      Event ev;
      ev.frame = e.at(0).get<uint64_t>();
      const std::string kind = e.at(1).get<std::string>();
      if (kind == "click") {
        ev.kind = Kind::Click;
        ev.button = e.at(2).get<std::string>();
      } else if (kind == "down" || kind == "up") {
        ev.kind = kind == "down" ? Kind::Down : Kind::Up;
        ev.x = e.at(2).get<float>();
        ev.y = e.at(3).get<float>();
      } else {
        return fail("unknown press kind \"" + kind + "\"");
      }
      // Presses of the same frame may follow each other, but the frame number may never go back.
      if (!events.empty() && ev.frame < events.back().frame) return fail("presses out of frame order");
      events.push_back(ev);
    }
    scores = j.at("scores").get<std::vector<std::string>>();
    keys = j.at("keys").get<std::map<std::string, std::string>>();
    if (!FromHex(j.at("trace").get<std::string>(), trace)) return fail("the trace is not hexadecimal");
  } catch (const Json::exception& e) {
    return fail(std::string("missing or malformed field (") + e.what() + ")");
  }
  return true;
}

}  // namespace app
