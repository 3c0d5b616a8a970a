/*
 * Loads the UI strings of a language and installs them in the UI system. SetUILanguage() picks the
 * source, falls back to the default language when the resource manager has no such asset, and
 * passes the text to ParseUIStrings(), which builds a complete table or gives a reason. The UI
 * system receives the table only at the end, so a failed load leaves its string source as it was.
 */
#include "services/localization/ui_helper.h"

#include <pugixml.hpp>

#include "framework/core/log/log.h"
#include "platform/uikit/ui_system.h"
#include "services/localization/language_assets.h"
#include "services/localization/language_define.h"

namespace services {

void UIHelper::SetUILanguage(const std::string& _language, bool _isLocal) {
  SetUILanguage(_language, _isLocal, LanguageAssets());
}

void UIHelper::SetUILanguage(const std::string& _language, bool _isLocal, const LanguageAssets& assets) {
  auto& ui = platform::uikit::UiSystem::Instance();
  // Done before loading, so the font changes even when the strings then fail to load.
  if (_language != LanguageDefine::ZH_CN) ui.config().defaultFont = std::string(kOtherLanguageFont);

  std::string text;
  if (_isLocal) {
    text = assets.BuiltinText("Localization/UI/ui_" + _language);
  } else {
    auto found = assets.ManagedText("ui_" + _language);
    // The fallback applies to a missing asset only; a refused one arrives as an empty text and is
    // reported below.
    if (!found) {
      found = assets.ManagedText("ui_" + LanguageDefine::DefaultLanguage);
      framework::Log::Error("加载UI语言版本失败 " + _language + ", 使用默认语言 = " + LanguageDefine::DefaultLanguage);
    }
    text = found.value_or(std::string());
  }

  if (text.empty()) {
    framework::Log::Error("加载UI本地化语言失败 = " + _language);
    return;
  }
  std::string error;
  auto strings = ParseUIStrings(text, &error);
  if (!strings) {
    framework::Log::Error("UI本地化语言解析失败 = " + _language + " : " + error);
    return;
  }
  ui.SetStringSource(std::move(*strings));
}

std::optional<platform::uikit::TranslationTable> UIHelper::ParseUIStrings(std::string_view xml, std::string* error) {
  // Checked again here because this function can be given text that did not come through
  // LanguageAssets.
  if (xml.size() > LanguageAssets::kMaxBytes) {
    if (error) *error = "larger than " + std::to_string(LanguageAssets::kMaxBytes) + " bytes";
    return std::nullopt;
  }
  pugi::xml_document doc;
  // No entity or DOCTYPE processing beyond the five predefined entities: nothing is fetched.
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    if (error) *error = std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
    return std::nullopt;
  }
  const pugi::xml_node root = doc.document_element();
  if (!root) {
    if (error) *error = "no document element";
    return std::nullopt;
  }
  platform::uikit::TranslationTable table;
  for (const pugi::xml_node s : root.children("string")) {
    const std::string name = s.attribute("name").as_string();
    // The first dash splits the name: "a-b-c" is stored under "a" and "b-c". A name without a
    // dash, or an element with no name attribute, is skipped without an error.
    const size_t dash = name.find('-');
    if (dash == std::string::npos) continue;
    table.Set(name.substr(0, dash), name.substr(dash + 1), s.text().as_string());
  }
  return table;
}

}  // namespace services
