#pragma once
// The advertising account and the behaviour of the local advertising network. Read from the "ads"
// and "adNetwork" sections of the settings file; absent values keep the defaults.
//
// Identifiers have the advertising SDK's form: 36 characters, hexadecimal digits in groups of 8, 4,
// 4, 4 and 12 separated by hyphens.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_network_config.h"

namespace platform {
class SettingsFile;
}

namespace services {

struct AdsSettings {
  std::string applicationId;
  std::vector<std::string> bannerAds;        // one entry or more
  std::vector<std::string> rewardAds;        // one entry or more
  std::vector<std::string> interstitialAds;  // one entry or more
  platform::AdNetworkConfig network;

  static AdsSettings Defaults();
  // `base` overridden by the file's values; none, with `error` naming the bad setting and its
  // value, when a value has the wrong form or a setting is unknown.
  static std::optional<AdsSettings> Read(const platform::SettingsFile& file, std::string& error,
                                         const AdsSettings& base = Defaults());
  // Empty when every value has its form, else what is wrong (naming the setting and the value).
  std::string Check() const;

  static bool IsAdvertisingId(std::string_view text);
};

}  // namespace services
