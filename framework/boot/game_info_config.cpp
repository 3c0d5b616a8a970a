/*
 * Turns the version record's JSON into optional texts and answers the questions start-up asks of
 * it: how to show it, whether it is older than the stored one, and whether a version can serve as
 * a folder name. Parse builds a local object and returns it only when each known key passed, so a
 * caller never gets a half-read record.
 */
#include "framework/boot/game_info_config.h"

#include <nlohmann/json.hpp>

#include "platform/io/safe_name.h"

namespace framework {

namespace {

// "YYYY-MM-DDTHH:MM:SSZ": texts of this one fixed-width shape order as the times do.
bool IsUtcTimestamp(const std::string& t) {
  // 20 characters are the 19 of kShape plus the final 'Z'. Only the shape is checked, not the
  // calendar.
  if (t.size() != 20 || t.back() != 'Z') return false;
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<GameInfoConfig> GameInfoConfig::Parse(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<GameInfoConfig> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // The last argument turns parse exceptions off; malformed text comes back as a discarded value
  // instead.
  const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  GameInfoConfig config;
  const std::pair<const char*, std::optional<std::string>*> fields[] = {
      {"GameMainVersion", &config.GameMainVersion}, {"DownloadUrl", &config.DownloadUrl},
      {"ResVersion", &config.ResVersion},           {"DBVersion", &config.DBVersion},
      {"DBMD5", &config.DBMD5},                     {"CodeVersion", &config.CodeVersion},
      {"CodeMd5", &config.CodeMd5},                 {"CodeSha256", &config.CodeSha256},
      {"DBSha256", &config.DBSha256},               {"ResListSha256", &config.ResListSha256},
      {"Published", &config.Published}};
  for (const auto& [key, slot] : fields) {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) continue;
    if (!it->is_string()) return fail(std::string("\"") + key + "\" is not a text");
    *slot = it->get<std::string>();
  }
  return config;
}

std::string GameInfoConfig::VersionDes() const {
  auto v = [](const std::optional<std::string>& s) { return s.value_or(""); };
  return v(GameMainVersion) + " . " + v(CodeVersion) + " . " + v(DBVersion) + " . " + v(ResVersion);
}

bool GameInfoConfig::IsOlderThan(const GameInfoConfig& stored) const {
  // The stored time is tested first, so two records without usable times give false.
  if (!stored.Published || !IsUtcTimestamp(*stored.Published)) return false;
  if (!Published || !IsUtcTimestamp(*Published)) return true;
  // Equal times are not older, so fetching the stored record again is accepted.
  return *Published < *stored.Published;
}

bool GameInfoConfig::IsSafeVersionName(const std::optional<std::string>& version) {
  return !version || version->empty() || platform::IsPlainFileName(*version);
}

}  // namespace framework
