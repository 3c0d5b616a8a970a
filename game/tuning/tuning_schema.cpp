/*
 * Checks a JSON tuning document key by key against one table and copies the accepted values into a
 * Tuning. The table is built once and holds, for each dotted key, a setter that validates and
 * writes and a getter that reads back as JSON, so applying, comparing, reading and listing go
 * through the same entries. A value is tried on a copy of the tuning, which is kept if the setter
 * agrees. Pairs that must stay in order are checked after the whole document is in. Refusals are
 * gathered as texts in the result, not thrown.
 */
#include "game/tuning/tuning_schema.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>

namespace game {

using nlohmann::json;

namespace {

// One key: how a JSON value is checked and set, and how the current value is read back.
struct Entry {
  std::string key;
  // Returns true after writing to the tuning, or false with the reason in why. ApplyDocument
  // passes an empty why, and ColorSchemes relies on that to see whether a reason has been given
  // yet.
  std::function<bool(const json& value, Tuning& tuning, std::string& why)> set;
  std::function<json(const Tuning& tuning)> get;
};

// A float as the shortest decimal that reads back as the same float (3.2, not 3.2000000476…).
json FloatJson(float v) {
  char text[32];
  // Nine significant digits are enough to tell any two floats apart, so the loop ends with a
  // faithful text at the latest there. 3.2f stops at six digits with "3.2", while the float
  // nearest to one third needs eight, "0.33333334".
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(text, nullptr) == v) break;
  }
  // Read back as a double, so that the JSON number is the short decimal itself and not the widened
  // float.
  return std::strtod(text, nullptr);
}

// Ten digits keep large bounds readable: 1000000 prints in full, where plain %g would give 1e+06.
std::string RangeText(double lo, double hi) {
  char text[64];
  std::snprintf(text, sizeof text, "from %.10g to %.10g", lo, hi);
  return text;
}

// Builds the entry for one plain field from two member pointers, the section within Tuning and the
// field within the section. The field's type T is deduced and picks the check at compile time; for
// a bool the bounds lo and hi play no part.
template <class Section, class T>
Entry Scalar(const std::string& key, Section Tuning::*section, T Section::*field, double lo, double hi) {
  Entry e;
  e.key = key;
  // Captured by value, because the lambda lives on in the table long after this call's parameters
  // are gone.
  e.set = [=](const json& v, Tuning& t, std::string& why) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!v.is_boolean()) {
        why = "must be true or false";
        return false;
      }
      t.*section.*field = v.get<bool>();
    } else {
      // A whole-number field goes by how the JSON number is written: 3 is accepted, 3.0 is stored
      // as a floating-point number and refused.
      const bool typeOk = std::is_integral_v<T> ? (v.is_number_integer() || v.is_number_unsigned()) : v.is_number();
      if (!typeOk) {
        why = std::is_integral_v<T> ? "must be a whole number" : "must be a number";
        return false;
      }
      const double d = v.get<double>();
      // Both bounds are included. The finite test matters for documents built in code, since NaN
      // would pass both comparisons; JSON text has no way to write it.
      if (!std::isfinite(d) || d < lo || d > hi) {
        why = "must be " + RangeText(lo, hi);
        return false;
      }
      t.*section.*field = static_cast<T>(std::is_integral_v<T> ? std::llround(d) : d);
    }
    return true;
  };
  e.get = [=](const Tuning& t) -> json {
    // Floats go out as short decimals, so a field set from 3.2 reads back as 3.2 and compares
    // equal to the same value in a document.
    if constexpr (std::is_same_v<T, float>) return FloatJson(t.*section.*field);
    else return t.*section.*field;
  };
  return e;
}

// Reads three or four parts and writes out only once all of them have passed, so a refused colour
// leaves the target as it was. The reason names no key; callers put the band or scheme in front.
bool ReadColor(const json& v, engine::Color& out, std::string& why) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
    why = "a colour is [red, green, blue] or [red, green, blue, alpha]";
    return false;
  }
  // Alpha starts at 1, so [1, 0, 0] becomes an opaque red.
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number() || v[i].get<double>() < 0.0 || v[i].get<double>() > 1.0) {
      why = "a colour's parts are numbers from 0 to 1";
      return false;
    }
    c[i] = v[i].get<float>();
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

json ColorJson(const engine::Color& c) { return json::array({FloatJson(c.r), FloatJson(c.g), FloatJson(c.b), FloatJson(c.a)}); }

// Refuses an object with a key outside the known list, so that a misspelt optional key such as
// "colour" is reported and not silently passed over. Missing keys are left for the caller to
// notice.
bool OnlyKeys(const json& object, std::initializer_list<const char*> known, const std::string& what, std::string& why) {
  for (const auto& [name, value] : object.items()) {
    bool found = false;
    for (const char* k : known) found = found || name == k;
    if (!found) {
      why = what + " has an unknown key \"" + name + "\"";
      return false;
    }
  }
  return true;
}

// The entry for the praise bands. The list in the document replaces the old one as a whole; bands
// are not merged, so a document that wants to change one band has to give them all.
Entry Praise() {
  Entry e;
  e.key = "match.praise";
  e.set = [](const json& v, Tuning& t, std::string& why) {
    if (!v.is_array() || v.empty()) {
      why = "must be a non-empty list of bands {\"texts\", \"color\", \"min\"}";
      return false;
    }
    // Collected apart and moved into the tuning after the last band has passed, so one bad band
    // refuses the list.
    std::vector<TextState> bands;
    for (size_t i = 0; i < v.size(); ++i) {
      const json& b = v[i];
      const std::string what = "band " + std::to_string(i + 1);
      if (!b.is_object()) {
        why = what + " must be an object";
        return false;
      }
      if (!OnlyKeys(b, {"texts", "color", "min"}, what, why)) return false;
      TextState band;
      const auto texts = b.find("texts");
      if (texts == b.end() || !texts->is_array() || texts->empty()) {
        why = what + ": \"texts\" must be a non-empty list of texts";
        return false;
      }
      for (const json& text : *texts) {
        // size() counts bytes, not characters: 100 letters of two bytes each in UTF-8 already fill
        // the limit.
        if (!text.is_string() || text.get<std::string>().empty() || text.get<std::string>().size() > 200) {
          why = what + ": every text must be a non-empty string of at most 200 bytes";
          return false;
        }
        band.texts.push_back(text.get<std::string>());
      }
      // The colour is optional; without it the band keeps the default colour of TextState.
      if (const auto color = b.find("color"); color != b.end() && !ReadColor(*color, band.color, why)) {
        why = what + ": " + why;
        return false;
      }
      const auto min = b.find("min");
      if (min == b.end() || !min->is_number() || min->get<double>() < 0.0 || min->get<double>() >= 1.0) {
        why = what + ": \"min\" must be a number from 0 up to (not including) 1";
        return false;
      }
      band.min = min->get<float>();
      // Compared as floats, the form in which they are stored. Minimums 0, 0.5, 0.5 are refused at
      // band 3, as equal values do not rise. The first band may start above 0.
      if (!bands.empty() && band.min <= bands.back().min) {
        why = what + ": the bands' \"min\" must rise from band to band";
        return false;
      }
      bands.push_back(std::move(band));
    }
    t.match.praise = std::move(bands);
    return true;
  };
  e.get = [](const Tuning& t) {
    json out = json::array();
    // Writes the same shape the setter reads, with the colour in four parts, so what comes out can
    // be set again.
    for (const TextState& b : t.match.praise)
      out.push_back({{"texts", b.texts}, {"color", ColorJson(b.color)}, {"min", FloatJson(b.min)}});
    return out;
  };
  return e;
}

// The entry for the court's colour schemes, replaced as a whole list like the praise bands. Unlike
// a band's colour, the three colours of a scheme are all required.
Entry ColorSchemes() {
  Entry e;
  e.key = "match.colorSchemes";
  e.set = [](const json& v, Tuning& t, std::string& why) {
    if (!v.is_array() || v.empty()) {
      why = "must be a non-empty list of {\"floor\", \"background\", \"court\"} colours";
      return false;
    }
    std::vector<ColorScheme> schemes;
    for (size_t i = 0; i < v.size(); ++i) {
      const json& s = v[i];
      const std::string what = "scheme " + std::to_string(i + 1);
      if (!s.is_object() || !OnlyKeys(s, {"floor", "background", "court"}, what, why)) {
        // OnlyKeys has already given its reason if it was the one to refuse; why is still empty
        // only when the scheme was no object and OnlyKeys was not called.
        if (why.empty()) why = what + " must be an object";
        return false;
      }
      ColorScheme scheme;
      // Pairs each name with the address of the field it fills, so the three colours share one
      // check and one error text.
      for (auto [name, into] : {std::pair{"floor", &scheme.floor}, {"background", &scheme.background}, {"court", &scheme.court}}) {
        const auto it = s.find(name);
        if (it == s.end() || !ReadColor(*it, *into, why)) {
          why = what + ": \"" + name + "\": " + (it == s.end() ? std::string("missing") : why);
          return false;
        }
      }
      schemes.push_back(scheme);
    }
    t.match.colorSchemes = std::move(schemes);
    return true;
  };
  e.get = [](const Tuning& t) {
    json out = json::array();
    for (const ColorScheme& s : t.match.colorSchemes)
      out.push_back({{"floor", ColorJson(s.floor)}, {"background", ColorJson(s.background)}, {"court", ColorJson(s.court)}});
    return out;
  };
  return e;
}

// The price, and the mark that says a character can be bought with it.
Entry CharacterPrice() {
  // Takes the check and the range from Scalar, then wraps its setter.
  Entry e = Scalar("shop.characterPrice", &Tuning::shop, &ShopTuning::characterPrice, 0, 1000000);
  // The capture copies the plain setter before e.set is overwritten, so the new setter calls the
  // old one and not itself. The mark has no key of its own and follows the price: a price of 500
  // sets both to 500.
  e.set = [set = e.set](const json& v, Tuning& t, std::string& why) {
    if (!set(v, t, why)) return false;
    t.shop.availableMark = t.shop.characterPrice;
    return true;
  };
  return e;
}

// The table, built on the first call and unchanged afterwards, so pointers into it from Find stay
// valid. Its order is the order of Keys and Differences. To add a key, name the field and its
// inclusive bounds here; a value that is not a single field needs an entry function like Praise.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = [] {
    using M = MatchSceneValues;
    using O = OpponentRules;
    using R = RewardTuning;
    constexpr auto m = &Tuning::match;
    constexpr auto o = &Tuning::opponent;
    constexpr auto r = &Tuning::rewards;
    return std::vector<Entry>{
        Scalar("match.playerSpeed", m, &M::playerSpeed, 0.1, 50),
        Scalar("match.playerTurnSpeed", m, &M::playerTurnSpeed, 0.1, 100),
        Scalar("match.ballRange", m, &M::ballRange, 0.1, 5),
        Scalar("match.playerForce", m, &M::playerForce, 1, 60),
        Scalar("match.playerUpForce", m, &M::playerUpForce, 0, 30),
        Scalar("match.playerMoveRange", m, &M::playerMoveRange, 0, 4.1),
        Scalar("match.powerbarSpeedMin", m, &M::powerbarSpeedMin, 0.1, 20),
        Scalar("match.powerbarSpeedMax", m, &M::powerbarSpeedMax, 0.1, 20),
        Scalar("match.powerbarMaxSlowdown", m, &M::powerbarMaxSlowdown, 0.1, 20),
        Scalar("match.swipeSensitivity", m, &M::swipeSensitivity, 0.01, 10),
        Scalar("match.timeScaleTest", m, &M::timeScaleTest, 0.05, 1.3),
        Scalar("match.opponentSpeed", m, &M::opponentSpeed, 0.1, 50),
        Scalar("match.opponentTurnSpeed", m, &M::opponentTurnSpeed, 0.1, 100),
        Scalar("match.opponentForce", m, &M::opponentForce, 1, 60),
        Scalar("match.opponentUpForce", m, &M::opponentUpForce, 0, 30),
        Scalar("match.opponentMoveRange", m, &M::opponentMoveRange, 0, 4.1),
        Scalar("match.camDistance", m, &M::camDistance, -20, 20),
        Scalar("match.camHeight", m, &M::camHeight, 0, 30),
        Scalar("match.camDistanceNoMove", m, &M::camDistanceNoMove, -20, 20),
        Scalar("match.camHeightNoMove", m, &M::camHeightNoMove, 0, 30),
        Scalar("match.camSmoothness", m, &M::camSmoothness, 0.01, 5),
        Scalar("match.camRotationForce", m, &M::camRotationForce, -20, 20),
        Scalar("match.camZoomHeightMultiplier", m, &M::camZoomHeightMultiplier, 0.1, 5),
        Scalar("match.camFieldOfView", m, &M::camFieldOfView, 20, 120),
        Scalar("match.playerServeOnly", m, &M::playerServeOnly, 0, 1),
        Scalar("match.maxBonusTargets", m, &M::maxBonusTargets, 3, 50),
        Scalar("match.confettiCount", m, &M::confettiCount, 0, 10),
        Scalar("match.praiseDuration", m, &M::praiseDuration, 0.1, 10),
        Praise(),
        ColorSchemes(),
        Scalar("match.crowdJitter", m, &M::crowdJitter, 0, 1),
        Scalar("match.kidSize", m, &M::kidSize, 0.1, 2),
        Scalar("match.kidOffset", m, &M::kidOffset, 0, 1),
        Scalar("match.powerupRange", m, &M::powerupRange, 0, 4.1),
        Scalar("match.powerupChance", m, &M::powerupChance, 1, 1000),
        Scalar("match.powerupRadius", m, &M::powerupRadius, 0.1, 3),
        CharacterPrice(),
        Scalar("rewards.barShotDiamonds", r, &R::barShotDiamonds, 0, 1000),
        Scalar("rewards.barShotMinFill", r, &R::barShotMinFill, 0, 0.99),
        Scalar("rewards.bonusTargetDiamonds", r, &R::bonusTargetDiamonds, 0, 1000),
        Scalar("opponent.reach", o, &O::reach, 0, 1.7),
        Scalar("opponent.startReactionMax", o, &O::startReactionMax, 0, 5),
        Scalar("opponent.standReactionMin", o, &O::standReactionMin, 0, 5),
        Scalar("opponent.standReactionMax", o, &O::standReactionMax, 0, 5),
        Scalar("opponent.turnReactionMin", o, &O::turnReactionMin, 0, 5),
        Scalar("opponent.turnReactionMax", o, &O::turnReactionMax, 0, 5),
        Scalar("opponent.walkBackTenths", o, &O::walkBackTenths, 0, 10),
        Scalar("opponent.walkBackSpeed", o, &O::walkBackSpeed, 0.01, 1),
        Scalar("opponent.missSwingChance", o, &O::missSwingChance, 1, 100),
    };
  }();
  return entries;
}

// A linear search with an exact, case-sensitive match on the full dotted key; null when there is
// none.
const Entry* Find(std::string_view key) {
  for (const Entry& e : Entries())
    if (e.key == key) return &e;
  return nullptr;
}

// Pairs that must stay in order whichever of the two a document sets.
struct Ordered {
  const char* low;
  const char* high;
};
// Both names of a pair must be keys of the table with numeric values: ApplyDocument uses what Find
// returns for them without a null test and compares the values as doubles.
constexpr Ordered kOrdered[] = {
    {"match.powerbarSpeedMin", "match.powerbarSpeedMax"},
    {"opponent.standReactionMin", "opponent.standReactionMax"},
    {"opponent.turnReactionMin", "opponent.turnReactionMax"},
};

}  // namespace

TuningSchema::Result TuningSchema::Apply(std::string_view text, Tuning& tuning) {
  // With exceptions turned off, bad text comes back as a discarded value. Empty text counts as bad
  // too, and the tuning stays untouched.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    Result result;
    result.refused.push_back({"", "not JSON"});
    return result;
  }
  return ApplyDocument(document, tuning);
}

TuningSchema::Result TuningSchema::ApplyDocument(const json& document, Tuning& tuning) {
  Result result;
  // Kept for the pair check at the end, which needs the values from before this document.
  const Tuning before = tuning;
  if (!document.is_object()) {
    result.refused.push_back({"", "must be a JSON object of sections"});
    return result;
  }
  for (const auto& [section, keys] : document.items()) {
    if (!keys.is_object()) {
      result.refused.push_back({section, "a section must be an object of keys"});
      continue;
    }
    for (const auto& [name, value] : keys.items()) {
      // An unknown section gets no message of its own; its keys are refused one by one, for
      // example as "foo.playerSpeed".
      const std::string key = section + "." + name;
      const Entry* entry = Find(key);
      if (!entry) {
        result.refused.push_back({key, "unknown key"});
        continue;
      }
      // The setter works on a copy, so whatever it does before refusing cannot reach the caller's
      // tuning.
      Tuning trial = tuning;
      std::string why;
      if (!entry->set(value, trial, why)) {
        result.refused.push_back({key, why});
        continue;
      }
      tuning = std::move(trial);
      result.applied.push_back(key);
    }
  }
  // A pair left out of order: the keys of the pair that this document named get their earlier values back.
  for (const Ordered& pair : kOrdered) {
    const Entry* low = Find(pair.low);
    const Entry* high = Find(pair.high);
    // Equal values are in order. The test waits until the whole document is in, because going from
    // 1 and 2 to 3 and 4 may pass through 3 and 2 when the lower bound comes first.
    if (low->get(tuning).get<double>() <= high->get(tuning).get<double>()) continue;
    for (const Entry* e : {low, high}) {
      // Only keys this document set are taken back. With 1 and 2 before, a document that sets the
      // lower one to 3 loses that key and the pair is 1 and 2 again; one that sets 5 and 4 loses
      // both.
      auto it = std::find(result.applied.begin(), result.applied.end(), e->key);
      if (it == result.applied.end()) continue;
      result.applied.erase(it);
      std::string unused;
      // The old value goes back through the entry's own getter and setter, so this works without
      // knowing the field.
      e->set(e->get(before), tuning, unused);
      result.refused.push_back({e->key, std::string(pair.low) + " must not exceed " + pair.high});
    }
  }
  return result;
}

std::vector<std::string> TuningSchema::Differences(const Tuning& a, const Tuning& b) {
  std::vector<std::string> keys;
  // Compared in JSON form, so lists and colours need no comparison operators. Fields without a
  // key, such as the shop's mark, are not reported.
  for (const Entry& e : Entries())
    if (e.get(a) != e.get(b)) keys.push_back(e.key);
  return keys;
}

json TuningSchema::Value(const Tuning& tuning, std::string_view key) {
  const Entry* e = Find(key);
  return e ? e->get(tuning) : json();
}

std::vector<std::string> TuningSchema::Keys() {
  std::vector<std::string> keys;
  for (const Entry& e : Entries()) keys.push_back(e.key);
  return keys;
}

}  // namespace game
