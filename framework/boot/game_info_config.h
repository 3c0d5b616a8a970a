#pragma once
// GameInfoConfig: the version record. The server's file "GameResVersion_{V}.dat" and the local copy
// "GameResVersion.dat" have the same form, byte for byte: one JSON object. An absent key reads as
// none, which is not equal to an empty text. Unknown keys are ignored.
//
// The record's keys:
//   text    "GameMainVersion"  the app main version the record is for; a device takes only its own
//   text    "DownloadUrl"      not used by the flow
//   text    "ResVersion"       names the folder AssetBundles/{ResVersion}/ (a plain name)
//   text    "DBVersion"        names the folder Database/{DBVersion}/ (a plain name)
//   text    "DBMD5"            MD5 of the inflated database file
//   text    "CodeVersion"      names the folder Code/{CodeVersion}/ (a plain name)
//   text    "CodeMd5"          MD5 of the inflated module image
//   text    "CodeSha256"       SHA-256 of the inflated module image
//   text    "DBSha256"         SHA-256 of the inflated database file
//   text    "ResListSha256"    SHA-256 of the inflated resource list (version.bytes as stored)
//   text    "Published"        when it was published, "YYYY-MM-DDTHH:MM:SSZ" (UTC)
// and, signed since records carry a version and an expiry:
//   integer "RecordVersion"    monotonic, from 1: a device never takes a record below the highest
//                              it has accepted under its current root of trust
//   text    "Expires"          "YYYY-MM-DDTHH:MM:SSZ" (UTC): refused on a device clock at or past it
//   integer "CodeSize"         bytes of the inflated module image (what CodeSha256 is over)
//   integer "CodeGzSize"       bytes of Code/{CodeVersion}/Hotfix.bytes as served (gzip)
//   integer "DBSize"           bytes of the inflated database file
//   integer "DBGzSize"         bytes of Database/{DBVersion}/RnDatabase.db as served (gzip)
//   integer "ResListSize"      bytes of the inflated resource list
//   integer "ResListGzSize"    bytes of AssetBundles/{ResVersion}/Windows/version.bytes as served
//   text    "ManifestSha256"   SHA-256 of AssetBundles/{ResVersion}/Windows/manifest.bytes (stored
//                              as served)
//   integer "ManifestSize"     its bytes
// Hashes are lower-case hex; integers are JSON integers from 0 to 2^53. Every bundle is bound by
// the resource list's entry (size, MD5, SHA-256), the list by ResListSha256/ResListSize.
//
// The record is signed by a detached "{name}.sig": one base64 Ed25519 signature a line (a single
// line for a single key), over the record's bytes exactly as served; it is accepted when at least
// the threshold of the trusted root's keys signed it (TrustRoot).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/update/signed_resources.h"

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
  std::optional<std::string> CodeSha256;
  std::optional<std::string> DBSha256;
  std::optional<std::string> ResListSha256;
  std::optional<std::string> Published;
  std::optional<int64_t> RecordVersion;
  std::optional<std::string> Expires;
  std::optional<int64_t> CodeSize;
  std::optional<int64_t> CodeGzSize;
  std::optional<int64_t> DBSize;
  std::optional<int64_t> DBGzSize;
  std::optional<int64_t> ResListSize;
  std::optional<int64_t> ResListGzSize;
  std::optional<std::string> ManifestSha256;
  std::optional<int64_t> ManifestSize;

  // Largest integer a record may carry (JSON numbers stay exact up to it).
  static constexpr int64_t kMaxInteger = int64_t{1} << 53;

  // None for a text that is not a JSON object, or whose known keys hold another type (a text key
  // anything but a text, an integer key anything but an integer from 0 to kMaxInteger).
  static std::optional<GameInfoConfig> Parse(std::string_view text, std::string* error = nullptr);

  // "{GameMainVersion} . {CodeVersion} . {DBVersion} . {ResVersion}", none shown as nothing.
  std::string VersionDes() const;

  // What the record signs of its resource list and manifest, for the resource update.
  SignedResources SignedResourceFiles() const;

  // Versions that name remote folders must be plain names (no '/', no "..").
  static bool IsSafeVersionName(const std::optional<std::string>& version);
};

}  // namespace framework
