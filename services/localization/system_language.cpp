/*
 * Maps a language value to its enumerator's name and groups the three Chinese values under one
 * test; both functions are stateless and depend on nothing but their argument.
 */
#include "services/localization/system_language.h"

namespace services {

std::string_view SystemLanguageName(SystemLanguage language) {
  switch (language) {
    case SystemLanguage::Unknown: return "Unknown";
    case SystemLanguage::Chinese: return "Chinese";
    case SystemLanguage::ChineseSimplified: return "ChineseSimplified";
    case SystemLanguage::ChineseTraditional: return "ChineseTraditional";
    case SystemLanguage::English: return "English";
    case SystemLanguage::Korean: return "Korean";
    case SystemLanguage::Japanese: return "Japanese";
    case SystemLanguage::French: return "French";
    case SystemLanguage::German: return "German";
    case SystemLanguage::Spanish: return "Spanish";
    case SystemLanguage::Russian: return "Russian";
  }
  // Reached only by a number cast to the enum that matches no enumerator. The switch has no
  // default, so a compiler can warn when a new enumerator lacks a case.
  return "Unknown";
}

bool IsChinese(SystemLanguage language) {
  return language == SystemLanguage::Chinese || language == SystemLanguage::ChineseSimplified ||
         language == SystemLanguage::ChineseTraditional;
}

}  // namespace services
