#pragma once
// The game texts of the language in use (key → text) and the switch of language, which loads the
// UI strings and the game texts together. Instance() is the process's; ResetForTests() a fresh one.
//
// Game-text file: {"keys": [...], "values": [...]} (RnSerialization).

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/localization/language_assets.h"
#include "services/localization/system_language.h"

namespace services {

class LanguageSetting {
 public:
  explicit LanguageSetting(std::filesystem::path contentRoot = {}) : assets_(std::move(contentRoot)) {}

  static LanguageSetting& Instance();
  // A fresh process-wide object, reading built-in resources from `contentRoot` (empty: the
  // application's content folder).
  static void ResetForTests(std::filesystem::path contentRoot = {});

  // Switches the UI strings and the game texts. `_isLocal`: from the built-in resources
  // ("Localization/Text/{code}"), else from the resource manager (asset "{code}", falling back to
  // the default language's). Failures are logged; the requested code stays current.
  void SetGameLanguage(const std::string& _language, bool _isLocal);
  // The text for a key, or the key itself.
  std::string GetText(std::string_view _source) const;
  // The code to start in for a system language: its own when the game has built-in texts for it;
  // else English for a language that is not Chinese (when the game has English texts), else the
  // default language.
  std::string ConverLanguage(SystemLanguage _language) const;

  std::string CurrGameLanguage = "zh_cn";
  std::unordered_map<std::string, std::string> LanguageDict;

 private:
  void SetLanguageText(const std::string& _language, bool _isLocal);

  LanguageAssets assets_;
};

}  // namespace services
