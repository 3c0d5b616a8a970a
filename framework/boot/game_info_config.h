#pragma once
// GameInfoConfig: the version record, a JSON object of string values. The server's file and the
// local copy "GameResVersion.dat" have the same form. An absent key reads as none, which is not
// equal to an empty text.

#include <optional>
#include <string>
#include <string_view>

namespace framework {

class GameInfoConfig {
 public:
  std::optional<std::string> GameMainVersion;
  std::optional<std::string> DownloadUrl;
  std::optional<std::string> ResVersion;
  std::optional<std::string> DBVersion;
  std::optional<std::string> DBMD5;
  std::optional<std::string> CodeVersion;
  std::optional<std::string> CodeMd5;
  // Hashes of the module image, the database file and the resource list (lower-case hex).
  std::optional<std::string> CodeSha256;
  std::optional<std::string> DBSha256;
  std::optional<std::string> ResListSha256;
  // When the record was published (ISO 8601, UTC: "2026-01-02T03:04:05Z").
  std::optional<std::string> Published;

  // None for a text that is not a JSON object, or whose known keys hold anything but texts.
  // Unknown keys are ignored.
  static std::optional<GameInfoConfig> Parse(std::string_view text, std::string* error = nullptr);

  // "{GameMainVersion} . {CodeVersion} . {DBVersion} . {ResVersion}", none shown as nothing.
  std::string VersionDes() const;

  // True when this record was published before `stored`: a record may not take the device back.
  // Records are ordered by "Published" alone (the publisher stamps every publication, and a
  // deliberate return to older content is a new publication with a new time). A record without a
  // time (or with another form of time) is older than one with a time; when the stored record has
  // none, nothing is older.
  bool IsOlderThan(const GameInfoConfig& stored) const;

  // Versions that name remote folders must be plain names (no '/', no "..").
  static bool IsSafeVersionName(const std::optional<std::string>& version);
};

}  // namespace framework
