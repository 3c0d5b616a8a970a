#pragma once
// What step n of the preference writer writes, and how a reader checks it: the int "slot{n % 64}"
// = n; for every third step the string "text{n % 16}" = Text(n) (a few bytes to several
// kilobytes, its step in front); for every fifth step the float "float{n % 8}" = n + 0.5; for
// every seventh step, in one transaction, "pairA" = n, "pairText" = Text(n) and "pairB" = n.

#include <string>

#include "engine/store/player_prefs.h"
#include "engine/store/prefs_transaction.h"

namespace crashtest {

constexpr long kSlots = 64;
constexpr long kTexts = 16;
constexpr long kFloats = 8;

inline std::string Text(long n) {
  std::string text = std::to_string(n) + ":";
  const long length = (n * 131) % 6000;
  for (long i = 0; i < length; ++i) text += static_cast<char>('a' + (n + i) % 26);
  return text;
}

inline void WriteStep(engine::PlayerPrefs& prefs, long n) {
  prefs.SetInt("slot" + std::to_string(n % kSlots), static_cast<int>(n));
  if (n % 3 == 0) prefs.SetString("text" + std::to_string(n % kTexts), Text(n));
  if (n % 5 == 0) prefs.SetFloat("float" + std::to_string(n % kFloats), static_cast<float>(n) + 0.5f);
  if (n % 7 == 0) {
    engine::PrefsTransaction change(prefs);
    prefs.SetInt("pairA", static_cast<int>(n));
    prefs.SetString("pairText", Text(n));
    prefs.SetInt("pairB", static_cast<int>(n));
  }
}

}  // namespace crashtest
