#pragma once
// The install attribution: starts the attribution SDK once per process and reports the
// application start ("APP_START") to it. Main thread only.
//
// A process-wide object reached through Inst(), created on first use from the options last
// installed; tests install fresh options (and with them a fresh manager) through Install().

#include <memory>
#include <string>

#include "services/analytics/analytics_settings.h"

namespace platform {
class AttributionSdk;
}

namespace services {

class AttributionManager {
 public:
  struct Options {
    AnalyticsSettings settings = AnalyticsSettings::Defaults();
    platform::AttributionSdk* sdk = nullptr;  // null: platform::AttributionSdk::Instance()
  };

  static AttributionManager& Inst();
  // Drops the current manager; the next Inst() makes a fresh one with `options`.
  static void Install(Options options);
  static void Reset() { Install({}); }

  explicit AttributionManager(Options options);

  void StartSdk();

  const std::string& AttributionDevKey() const { return settings_.attributionDevKey; }
  bool isInitSDK() const { return isInitSDK_; }

 private:
  AnalyticsSettings settings_;
  platform::AttributionSdk& sdk_;
  bool isInitSDK_ = false;
};

}  // namespace services
