#pragma once
// Loads a language's UI strings into the UI toolkit (its translated-string source).
//
// UI-string file: an XML document whose child elements <string name="component-element">text
// </string> carry the texts; the name splits at its first "-" into the component id and the
// element id. Names without "-" are ignored; a later pair replaces an earlier one.

#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/translation_table.h"

namespace services {

class LanguageAssets;

class UIHelper {
 public:
  UIHelper() = delete;

  static constexpr std::string_view kOtherLanguageFont = "迷你简铁筋隶书";

  // Not zh_cn: the UI default font becomes the art font. The strings come from the built-in
  // "Localization/UI/ui_{code}" (`_isLocal`) or the resource manager's "ui_{code}", falling back
  // to the default language's; unreadable strings leave the toolkit's strings as they were.
  static void SetUILanguage(const std::string& _language, bool _isLocal);
  static void SetUILanguage(const std::string& _language, bool _isLocal, const LanguageAssets& assets);

  // None with the reason for a text that is not such a document.
  static std::optional<platform::uikit::TranslationTable> ParseUIStrings(std::string_view xml, std::string* error = nullptr);
};

}  // namespace services
