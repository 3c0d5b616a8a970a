/*
 * Turns two sections of the settings file into a checked AdsSettings. Read copies the base, lays
 * the file's values over the copy and returns it only if each step and the final Check() succeed,
 * so the caller gets no half-applied settings. The reading helpers share one convention: an absent
 * key counts as success and leaves the output alone, while a bad value gives false and a message.
 */
#include "services/ads/ads_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/settings_file.h"
#include "platform/settings_sections.h"

namespace services {

namespace {

// The sections this file reads.
[[maybe_unused]] const bool kSectionsDeclared = platform::SettingsSections::Declare({"ads", "adNetwork"});

// Shared by the messages for the application id and the ad unit ids; keep it in step with what
// IsAdvertisingId accepts.
constexpr const char* kIdForm = "36 characters: hexadecimal digits in groups of 8-4-4-4-12 separated by hyphens";

// Plain range tests are defined for any char, including the negative values that non-ASCII bytes
// can have; std::isxdigit would need a cast first.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A list of ad unit ids: a string (one entry) or an array of strings.
bool ReadIds(const nlohmann::json& section, const char* key, std::vector<std::string>& out, std::string& error) {
  auto it = section.find(key);
  if (it == section.end()) return true;
  // Collected apart and moved out at the end, so a bad entry halfway through leaves the output as
  // it was. The list replaces the earlier one and is not appended to it. An empty array passes
  // here and is refused later by CheckIds.
  std::vector<std::string> ids;
  if (it->is_string()) {
    ids.push_back(it->get<std::string>());
  } else if (it->is_array()) {
    for (const auto& entry : *it) {
      if (!entry.is_string()) {
        error = std::string("ads.") + key + " must hold strings";
        return false;
      }
      ids.push_back(entry.get<std::string>());
    }
  } else {
    error = std::string("ads.") + key + " must be a string or a list of strings";
    return false;
  }
  out = std::move(ids);
  return true;
}

bool ReadNumber(const nlohmann::json& section, const char* key, double low, double high, double& out,
                std::string& error) {
  auto it = section.find(key);
  if (it == section.end()) return true;
  // The type test comes first because get<double>() throws on a value that is not a number. The
  // finite test is needed as NaN would slip past both comparisons. The bounds are inclusive: for 0
  // to 1, both 0 and 1 pass and 1.5 fails.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < low ||
      it->get<double>() > high) {
    error = std::string("adNetwork.") + key + " " + platform::SettingsFile::Excerpt(*it) + " must be a number from " + nlohmann::json(low).dump() +
            " to " + nlohmann::json(high).dump();
    return false;
  }
  out = it->get<double>();
  return true;
}

// Stops at the first bad entry and names it by an index from 0, so the second banner id is
// reported as ads.bannerAdUnitIds[1].
std::string CheckIds(const std::vector<std::string>& ids, const char* key) {
  if (ids.empty()) return std::string("ads.") + key + " must hold at least one ad unit id";
  for (size_t i = 0; i < ids.size(); ++i)
    if (!AdsSettings::IsAdvertisingId(ids[i]))
      return std::string("ads.") + key + "[" + std::to_string(i) + "] \"" + ids[i] + "\" is not an ad unit id (" +
             kIdForm + ")";
  return {};
}

}  // namespace

// The network member is left as AdNetworkConfig initialises it.
AdsSettings AdsSettings::Defaults() {
  AdsSettings s;
  s.applicationId = "4f7c2a91-3d8e-4b6a-9c15-2e8f7d3a6b40";
  s.bannerAds = {"a3e1c7d2-58b4-4f0e-93a6-71c2d9e4b805"};
  s.rewardAds = {"6b9d2f4e-1a7c-4e83-b5d0-c8f3a2e7916d"};
  s.interstitialAds = {"d05e8a3b-72c9-4f16-8e4a-3b1f6c9d27e8"};
  return s;
}

bool AdsSettings::IsAdvertisingId(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The hyphens follow from the groups: 8 digits fill 0 to 7, then each group of 4 puts the next
    // hyphen 5 further on, at 13, 18 and 23. The last 12 digits fill 24 to 35.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !IsHex(text[i])) return false;
  }
  return true;
}

// Messages use the settings file's key names, not the member names, so they point at what has to
// be edited. The network values are not looked at here; their ranges are tested as they are read.
std::string AdsSettings::Check() const {
  if (!IsAdvertisingId(applicationId))
    return "ads.applicationId \"" + applicationId + "\" is not an advertising application id (" + kIdForm + ")";
  if (std::string bad = CheckIds(bannerAds, "bannerAdUnitIds"); !bad.empty()) return bad;
  if (std::string bad = CheckIds(rewardAds, "rewardedAdUnitIds"); !bad.empty()) return bad;
  if (std::string bad = CheckIds(interstitialAds, "interstitialAdUnitIds"); !bad.empty()) return bad;
  return {};
}

std::optional<AdsSettings> AdsSettings::Read(const platform::SettingsFile& file, std::string& error,
                                             const AdsSettings& base) {
  AdsSettings settings = base;
  std::string fault;
  const std::string where = (file.file().empty() ? std::string("settings") : file.file().string()) + ": ";
  // Captures by reference, so it picks up whatever message fault holds when it is called, and the
  // nullopt converts to the function's return type.
  auto fail = [&] {
    error = where + fault;
    return std::nullopt;
  };
  if (const nlohmann::json* ads = file.Section("ads")) {
    // Checked before the values are read, so a misspelt key is reported instead of silently
    // leaving a default in force.
    if (!platform::SettingsFile::OnlyKnownKeys(*ads, "ads",
                       {"applicationId", "bannerAdUnitIds", "rewardedAdUnitIds", "interstitialAdUnitIds"}, fault))
      return fail();
    if (auto it = ads->find("applicationId"); it != ads->end()) {
      if (!it->is_string()) {
        fault = "ads.applicationId must be a string";
        return fail();
      }
      settings.applicationId = it->get<std::string>();
    }
    // The chain stops at the first list that fails, so its message is not overwritten by a later
    // one.
    if (!ReadIds(*ads, "bannerAdUnitIds", settings.bannerAds, fault) ||
        !ReadIds(*ads, "rewardedAdUnitIds", settings.rewardAds, fault) ||
        !ReadIds(*ads, "interstitialAdUnitIds", settings.interstitialAds, fault))
      return fail();
  }
  if (const nlohmann::json* net = file.Section("adNetwork")) {
    platform::AdNetworkConfig& c = settings.network;
    if (!platform::SettingsFile::OnlyKnownKeys(*net, "adNetwork",
                       {"loadLatencySeconds", "failureRate", "fillRate", "showSeconds", "videoSeconds", "seed", "log"},
                       fault))
      return fail();
    // 24 * 60 * 60 seconds, the upper limit for the latency and the two durations.
    constexpr double kDay = 86400.0;
    if (!ReadNumber(*net, "loadLatencySeconds", 0.0, kDay, c.loadLatencySeconds, fault) ||
        !ReadNumber(*net, "failureRate", 0.0, 1.0, c.failureRate, fault) ||
        !ReadNumber(*net, "fillRate", 0.0, 1.0, c.fillRate, fault) ||
        !ReadNumber(*net, "showSeconds", 0.0, kDay, c.showSeconds, fault) ||
        !ReadNumber(*net, "videoSeconds", 0.0, kDay, c.videoSeconds, fault))
      return fail();
    if (auto it = net->find("seed"); it != net->end()) {
      // The parser stores -1 as signed and 5.0 as floating point, so both are refused here, while
      // 5 passes.
      if (!it->is_number_unsigned()) {
        fault = "adNetwork.seed " + platform::SettingsFile::Excerpt(*it) + " must be a whole number of 0 or more";
        return fail();
      }
      c.seed = it->get<uint64_t>();
    }
    if (auto it = net->find("log"); it != net->end()) {
      if (!it->is_boolean()) {
        fault = "adNetwork.log " + platform::SettingsFile::Excerpt(*it) + " must be true or false";
        return fail();
      }
      c.log = it->get<bool>();
    }
  }
  // Catches what the readers let through, such as an empty list or an id of 35 characters, and
  // covers ids taken from the base as well.
  if (fault = settings.Check(); !fault.empty()) return fail();
  return settings;
}

}  // namespace services
