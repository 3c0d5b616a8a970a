#pragma once
// The device's system language, as the platform reports it.

#include <string_view>

namespace services {

enum class SystemLanguage {
  Unknown,
  Chinese,
  ChineseSimplified,
  ChineseTraditional,
  English,
  Korean,
  Japanese,
  French,
  German,
  Spanish,
  Russian,
};

std::string_view SystemLanguageName(SystemLanguage language);
bool IsChinese(SystemLanguage language);

}  // namespace services
