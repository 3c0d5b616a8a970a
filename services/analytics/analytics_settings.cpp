/*
 * Builds the account settings by laying the settings file's values over the built-in defaults and
 * then checking the forms of the result. Read() takes each section in turn, refuses unknown keys,
 * and lets ReadString() and ReadWhole() overwrite just the fields that are present. Type and range
 * faults are found while reading; the forms of the keys and the package identifier are left to
 * Check(), which runs once at the end. The first fault ends the read, and its text is prefixed
 * with the file's name.
 */
#include "services/analytics/analytics_settings.h"

#include <algorithm>
#include <cctype>

#include "platform/settings_file.h"
#include "platform/settings_sections.h"

namespace services {

namespace {

// The sections this file reads.
[[maybe_unused]] const bool kSectionsDeclared = platform::SettingsSections::Declare({"analytics", "attribution"});

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads `section.key` as a string into `out` when present.
bool ReadString(const nlohmann::json& section, const std::string& sectionName, const char* key, std::string& out,
                std::string& error) {
  auto it = section.find(key);
  // An absent key is a success that leaves out untouched, which is how a default survives.
  if (it == section.end()) return true;
  if (!it->is_string()) {
    error = sectionName + "." + key + " must be a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

constexpr uint64_t kMinRecordBytes = 4096;
// Both limits are inclusive: 4096 bytes up to 1073741824 bytes.
constexpr uint64_t kMaxRecordBytes = uint64_t{1} << 30;
constexpr int kMaxRecordFiles = 100;

// Reads `analytics.key` as a whole number from low to high into `out` when present.
template <class T>
bool ReadWhole(const nlohmann::json& section, const char* key, T low, T high, T& out, std::string& error) {
  auto it = section.find(key);
  if (it == section.end()) return true;
  // Fractional numbers, even 4096.0, and negative ones are refused here, so that get<uint64_t>()
  // below never turns -1 into a huge value.
  const bool whole = it->is_number_unsigned() || (it->is_number_integer() && it->get<int64_t>() >= 0);
  if (!whole || it->get<uint64_t>() < static_cast<uint64_t>(low) || it->get<uint64_t>() > static_cast<uint64_t>(high)) {
    error = std::string("analytics.") + key + " " + platform::SettingsFile::Excerpt(*it) +
            " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  // The value is at most high, itself a T, so the cast loses nothing.
  out = static_cast<T>(it->get<uint64_t>());
  return true;
}

}  // namespace

// The two record limits are not listed and so take their member initialisers: 1048576 bytes and 3
// files.
AnalyticsSettings AnalyticsSettings::Defaults() {
  return {"5f3a9c1e7b2d4068a1c3e5f7", "Zt7kQ2mXp9LwR4vNc8HsJd", "com.zeph.tennis"};
}

bool AnalyticsSettings::IsAnalyticsAppKey(std::string_view text) {
  return text.size() == 24 && std::all_of(text.begin(), text.end(), IsLowerHex);
}

bool AnalyticsSettings::IsAttributionDevKey(std::string_view text) {
  return text.size() == 22 && std::all_of(text.begin(), text.end(), IsAsciiAlnum);
}

bool AnalyticsSettings::IsPackageId(std::string_view text) {
  // Two or more dot-separated segments, each a letter followed by letters, digits or '_'.
  int segments = 0;
  size_t start = 0;
  // The comparison is <= so that a trailing dot is noticed: in "com." the second round starts at
  // 4, the text's size, and finds an empty segment. An empty text fails the same way in the first
  // round.
  while (start <= text.size()) {
    size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view segment = text.substr(start, end - start);
    // The cast is needed because isalpha() is undefined for negative char values. A non-ASCII
    // letter that some locale accepts here still fails the ASCII test on the next line.
    if (segment.empty() || !std::isalpha(static_cast<unsigned char>(segment[0]))) return false;
    if (!std::all_of(segment.begin(), segment.end(), [](char c) { return IsAsciiAlnum(c) || c == '_'; })) return false;
    ++segments;
    // After the last segment this is size + 1, which ends the loop.
    start = end + 1;
  }
  return segments >= 2;
}

// Reports one fault at a time, in the order application key, developer key, package identifier.
std::string AnalyticsSettings::Check() const {
  // The keys are credentials of the accounts: the message names the setting and its length, never
  // the value.
  if (!IsAnalyticsAppKey(analyticsAppKey))
    return "analytics.applicationKey is not an analytics application key (24 lowercase hexadecimal digits; got " +
           std::to_string(analyticsAppKey.size()) + " characters)";
  if (!IsAttributionDevKey(attributionDevKey))
    return "attribution.developerKey is not an attribution developer key (22 letters and digits; got " +
           std::to_string(attributionDevKey.size()) + " characters)";
  if (!IsPackageId(packageId))
    return "attribution.packageId \"" + packageId + "\" is not a package identifier (such as com.example.game)";
  return {};
}

std::optional<AnalyticsSettings> AnalyticsSettings::Read(const platform::SettingsFile& file, std::string& error) {
  // Starts as a full set of defaults, so a missing section or key needs no handling of its own; on
  // a fault this partly filled copy is dropped.
  AnalyticsSettings settings = Defaults();
  std::string fault;
  const std::string where = (file.file().empty() ? std::string("settings") : file.file().string()) + ": ";
  if (const nlohmann::json* analytics = file.Section("analytics")) {
    // The checks short-circuit, so fault describes the first one that failed. Unknown keys come
    // first, which makes a misspelt setting an error instead of a silently kept default.
    if (!platform::SettingsFile::OnlyKnownKeys(*analytics, "analytics",
                                               {"applicationKey", "recordMaxBytes", "recordFilesKept"}, fault) ||
        !ReadString(*analytics, "analytics", "applicationKey", settings.analyticsAppKey, fault) ||
        !ReadWhole(*analytics, "recordMaxBytes", kMinRecordBytes, kMaxRecordBytes, settings.recordMaxBytes, fault) ||
        !ReadWhole(*analytics, "recordFilesKept", 0, kMaxRecordFiles, settings.recordFilesKept, fault)) {
      error = where + fault;
      return std::nullopt;
    }
  }
  if (const nlohmann::json* attribution = file.Section("attribution")) {
    if (!platform::SettingsFile::OnlyKnownKeys(*attribution, "attribution", {"developerKey", "packageId"}, fault) ||
        !ReadString(*attribution, "attribution", "developerKey", settings.attributionDevKey, fault) ||
        !ReadString(*attribution, "attribution", "packageId", settings.packageId, fault)) {
      error = where + fault;
      return std::nullopt;
    }
  }
  // Runs even when the file has neither section, so whatever is returned has passed Check().
  if (std::string bad = settings.Check(); !bad.empty()) {
    error = where + bad;
    return std::nullopt;
  }
  return settings;
}

}  // namespace services
