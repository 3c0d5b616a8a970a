/*
 * Fetches language texts from two sources and turns refusals into logged, empty results. Callers
 * choose the source, and must treat an empty text as a failed load.
 */
#include "services/localization/language_assets.h"

#include "engine/assets/builtin_assets.h"
#include "framework/core/log/log.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "platform/uikit/bounded_text_file.h"

namespace services {

LanguageAssets::LanguageAssets(std::filesystem::path contentRoot)
    : contentRoot_(contentRoot.empty() ? engine::BuiltinAssets::DefaultRoot() : std::move(contentRoot)) {}

std::string LanguageAssets::BuiltinText(std::string_view path) const {
  std::string error;
  bool missing = false;
  // The path carries no extension; the listed endings, the last of them none at all, are the
  // candidates for the file name.
  auto text = platform::uikit::BoundedTextFile::ReadBuiltin(contentRoot_, path, {".json", ".xml", ".bytes", ""},
                                                            kMaxBytes, &error, &missing);
  if (text) return std::move(*text);
  // A missing file is the caller's to report; a refused one is reported here.
  if (!missing) framework::Log::Error("语言文件无法读取 = " + error);
  return {};
}

std::optional<std::string> LanguageAssets::ManagedText(std::string_view name) const {
  auto response = framework::ResourcesMgrService::Instance().LoadAsset(name);
  // None, unlike the empty text returned below, tells the caller that the asset does not exist,
  // and is what makes it try the default language instead.
  if (!response) return std::nullopt;
  const auto& data = response->Data();
  if (!data) return std::nullopt;
  if (!data->IsText()) {
    framework::Log::Error("语言文件不是文本资源 = " + std::string(name) + data->extension);
    return std::string();
  }
  if (data->Text().size() > kMaxBytes) {
    framework::Log::Error("语言文件过大 = " + std::string(name));
    return std::string();
  }
  return data->Text();
}

}  // namespace services
