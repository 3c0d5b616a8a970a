/*
 * Reads the version record from JSON into optional fields and derives a display text and the
 * resource update's input from them. Parse checks types and integer ranges only; whether a version
 * can name a folder is a separate question, answered by IsSafeVersionName.
 */
#include "framework/boot/game_info_config.h"

#include <nlohmann/json.hpp>

#include "platform/io/safe_name.h"

namespace framework {

// The first bad field ends the parse: fields already read are dropped with the local config, and
// error is written only on failure.
std::optional<GameInfoConfig> GameInfoConfig::Parse(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<GameInfoConfig> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // With exceptions turned off, a syntax error yields a discarded value, so it fails the same way
  // as a valid array or number.
  const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  GameInfoConfig config;
  const std::pair<const char*, std::optional<std::string>*> texts[] = {
      {"GameMainVersion", &config.GameMainVersion}, {"DownloadUrl", &config.DownloadUrl},
      {"ResVersion", &config.ResVersion},           {"DBVersion", &config.DBVersion},
      {"DBMD5", &config.DBMD5},                     {"CodeVersion", &config.CodeVersion},
      {"CodeMd5", &config.CodeMd5},                 {"CodeSha256", &config.CodeSha256},
      {"DBSha256", &config.DBSha256},               {"ResListSha256", &config.ResListSha256},
      {"Published", &config.Published},             {"Expires", &config.Expires},
      {"ManifestSha256", &config.ManifestSha256}};
  for (const auto& [key, slot] : texts) {
    auto it = doc.find(key);
    // A JSON null counts as absent, while an empty text is stored as a value.
    if (it == doc.end() || it->is_null()) continue;
    if (!it->is_string()) return fail(std::string("\"") + key + "\" is not a text");
    *slot = it->get<std::string>();
  }
  const std::pair<const char*, std::optional<int64_t>*> integers[] = {
      {"RecordVersion", &config.RecordVersion}, {"CodeSize", &config.CodeSize},
      {"CodeGzSize", &config.CodeGzSize},       {"DBSize", &config.DBSize},
      {"DBGzSize", &config.DBGzSize},           {"ResListSize", &config.ResListSize},
      {"ResListGzSize", &config.ResListGzSize}, {"ManifestSize", &config.ManifestSize}};
  for (const auto& [key, slot] : integers) {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) continue;
    // The sign is tested before the unsigned read, so -1 is refused here and cannot wrap to a huge
    // value. 5.0 is a float to the parser and is refused too; 9007199254740992 (2^53) passes and
    // 9007199254740993 does not.
    const bool whole = it->is_number_unsigned() || (it->is_number_integer() && it->get<int64_t>() >= 0);
    if (!whole || it->get<uint64_t>() > static_cast<uint64_t>(kMaxInteger))
      return fail(std::string("\"") + key + "\" is not an integer from 0 to 2^53");
    *slot = static_cast<int64_t>(it->get<uint64_t>());
  }
  return config;
}

std::string GameInfoConfig::VersionDes() const {
  auto v = [](const std::optional<std::string>& s) { return s.value_or(""); };
  // Separators stay when a part is missing: 1, 2, none and 4 give "1 . 2 .  . 4".
  return v(GameMainVersion) + " . " + v(CodeVersion) + " . " + v(DBVersion) + " . " + v(ResVersion);
}

SignedResources GameInfoConfig::SignedResourceFiles() const {
  SignedResources r(ResListSha256);
  r.listSize = ResListSize;
  r.listGzSize = ResListGzSize;
  r.manifestSha256 = ManifestSha256;
  r.manifestSize = ManifestSize;
  return r;
}

bool GameInfoConfig::IsSafeVersionName(const std::optional<std::string>& version) {
  // Absent and empty versions pass, so a caller that needs a folder name must check for one
  // itself.
  return !version || version->empty() || platform::IsPlainFileName(*version);
}

}  // namespace framework
