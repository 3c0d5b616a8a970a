#pragma once
// The analytics and attribution accounts: the analytics application key, the attribution
// developer key and the package identifier that attribution reports, and how large the local
// record of what was sent may grow. Read from the "analytics" and "attribution" sections of the
// settings file; absent values keep the built-in defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class SettingsFile;
}

namespace services {

struct AnalyticsSettings {
  std::string analyticsAppKey;    // 24 lowercase hexadecimal digits
  std::string attributionDevKey;  // 22 letters and digits
  std::string packageId;          // reverse-domain form, e.g. "com.zeph.tennis"
  uint64_t recordMaxBytes = 1 << 20;  // size at which the local analytics record file is rotated
  int recordFilesKept = 3;            // rotated record files kept

  static AnalyticsSettings Defaults();
  // The defaults overridden by the file's values; none, with `error` naming the bad setting,
  // when a value has the wrong form or a setting is unknown.
  static std::optional<AnalyticsSettings> Read(const platform::SettingsFile& file, std::string& error);
  // Empty when every value has its form, else what is wrong (naming the setting).
  std::string Check() const;

  static bool IsAnalyticsAppKey(std::string_view text);
  static bool IsAttributionDevKey(std::string_view text);
  static bool IsPackageId(std::string_view text);
};

}  // namespace services
