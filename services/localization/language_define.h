#pragma once
// Language codes and the answers that depend on the default language.

#include <string>
#include <string_view>

namespace services {

class LanguageDefine {
 public:
  LanguageDefine() = delete;

  static constexpr std::string_view LanguageKey = "CustomLanguage";
  static constexpr std::string_view ZH_CN = "zh_cn";
  static constexpr std::string_view ZH_TW = "zh_tw";
  static constexpr std::string_view EN_US = "en_us";
  static constexpr std::string_view KO = "ko";

  // "zh_cn" from the start; what a failed load falls back to.
  static std::string DefaultLanguage;

  // The currency symbol of DefaultLanguage (not of the language in use).
  static std::string GetCurrencySymbol();
  // The code an outside machine-translation service uses for a language code.
  static std::string ConverToBaiduTranslate(std::string_view _language);
};

}  // namespace services
