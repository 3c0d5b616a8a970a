/*
 * Switches the game's language and answers text lookups from the table loaded last.
 * SetGameLanguage() records the code, has UIHelper load the UI strings and then fills LanguageDict
 * through SetLanguageText(), both from the same assets_. The two loads fail independently, so one
 * can succeed without the other. ConverLanguage() only picks a code; the caller passes it on to
 * SetGameLanguage().
 */
#include "services/localization/language_setting.h"

#include <memory>

#include "engine/core/process_state.h"
#include "framework/core/log/log.h"
#include "services/localization/language_define.h"
#include "services/localization/rn_serialization.h"
#include "services/localization/ui_helper.h"

namespace services {

namespace {
std::unique_ptr<LanguageSetting>& Slot() {
  static std::unique_ptr<LanguageSetting> instance;
  return instance;
}
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("LanguageSetting", 3, [] { LanguageSetting::ResetForTests(); });
}  // namespace

LanguageSetting& LanguageSetting::Instance() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<LanguageSetting>();
  return *slot;
}

void LanguageSetting::ResetForTests(std::filesystem::path contentRoot) {
  // Replaces the object at once, so references from an earlier Instance() call are dangling
  // afterwards.
  Slot() = std::make_unique<LanguageSetting>(std::move(contentRoot));
}

void LanguageSetting::SetGameLanguage(const std::string& _language, bool _isLocal) {
  CurrGameLanguage = _language;
  UIHelper::SetUILanguage(_language, _isLocal, assets_);
  SetLanguageText(_language, _isLocal);
  framework::Log::Info("多语言设置设置完成 当前语言 = " + _language);
}

void LanguageSetting::SetLanguageText(const std::string& _language, bool _isLocal) {
  // An empty code returns before the clear and so keeps the present texts.
  if (_language.empty()) return;
  // Cleared before loading: if any later step fails, GetText() returns the keys themselves, not
  // texts of the previous language.
  LanguageDict.clear();
  std::string text;
  if (_isLocal) {
    text = assets_.BuiltinText("Localization/Text/" + _language);
  } else {
    auto found = assets_.ManagedText(_language);
    if (!found) {
      // Only a missing asset leads here. One that exists but is refused comes back as an empty
      // text and ends in the error below, without trying the default.
      found = assets_.ManagedText(LanguageDefine::DefaultLanguage);
      framework::Log::Error("加载语言版本失败 " + _language + ", 使用默认语言 = " + LanguageDefine::DefaultLanguage);
    }
    text = found.value_or(std::string());
  }
  if (text.empty()) {
    framework::Log::Error("多语言文件加载失败 = " + _language);
    return;
  }
  std::string error;
  auto table = RnSerialization::FromJson(text, &error);
  if (!table) {
    framework::Log::Error("多语言文件解析失败 = " + _language + " : " + error);
    return;
  }
  LanguageDict = std::move(table->target);
}

std::string LanguageSetting::GetText(std::string_view _source) const {
  auto it = LanguageDict.find(std::string(_source));
  return it == LanguageDict.end() ? std::string(_source) : it->second;
}

std::string LanguageSetting::ConverLanguage(SystemLanguage _language) const {
  // The system language's own texts where the game has them; a reader of another language gets
  // English rather than Chinese, and an unknown language the default.
  const auto hasTexts = [this](std::string_view code) {
    // Reads the whole file to find out, so a file that is present but empty or refused counts as
    // having no texts.
    return !assets_.BuiltinText("Localization/Text/" + std::string(code)).empty();
  };
  std::string wanted;
  switch (_language) {
    case SystemLanguage::Chinese:
    case SystemLanguage::ChineseSimplified: wanted = LanguageDefine::ZH_CN; break;
    case SystemLanguage::ChineseTraditional: wanted = LanguageDefine::ZH_TW; break;
    case SystemLanguage::Korean: wanted = LanguageDefine::KO; break;
    case SystemLanguage::Unknown: return LanguageDefine::DefaultLanguage;
    default: wanted = LanguageDefine::EN_US; break;
  }
  if (hasTexts(wanted)) return wanted;
  // Korean without its own texts gives "en_us" if that has texts, else the default. Traditional
  // Chinese without its own goes straight to the default, and English is not even looked up.
  const std::string fallback =
      IsChinese(_language) || !hasTexts(LanguageDefine::EN_US) ? LanguageDefine::DefaultLanguage : std::string(LanguageDefine::EN_US);
  framework::Log::Info("系统语言" + std::string(SystemLanguageName(_language)) + "没有游戏文本, 使用 = " + fallback);
  return fallback;
}

}  // namespace services
