/*
 * Answers fixed questions about language codes by comparing them exactly, so "ZH_CN" does not
 * match "zh_cn".
 */
#include "services/localization/language_define.h"

namespace services {

// Built during static initialisation, so static initialisers in other source files must not rely
// on it.
std::string LanguageDefine::DefaultLanguage = std::string(LanguageDefine::ZH_CN);

std::string LanguageDefine::GetCurrencySymbol() {
  if (DefaultLanguage == ZH_CN || DefaultLanguage == ZH_TW) return "￥";
  if (DefaultLanguage == EN_US) return "$";
  if (DefaultLanguage == KO) return "₩";
  return "$";
}

std::string LanguageDefine::ConverToBaiduTranslate(std::string_view _language) {
  if (_language == ZH_CN) return "zh";
  if (_language == EN_US) return "en";
  if (_language == KO) return "kor";
  if (_language == ZH_TW) return "cht";
  // An unknown code is treated as Chinese here, whereas GetCurrencySymbol() falls back to "$".
  return "zh";
}

}  // namespace services
