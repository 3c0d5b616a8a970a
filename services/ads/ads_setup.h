#pragma once
// Process-wide set-up of the advertising and analytics services for one data folder: the settings
// file, the SDK stand-ins and fresh managers. Main thread only.

#include <filesystem>
#include <string>

#include "platform/ads/ad_network_config.h"

namespace services {

class AdsSetup {
 public:
  struct Options {
    // Holds "settings.json" (optional) and receives "analytics.jsonl"; empty: built-in defaults and
    // no record file.
    std::filesystem::path dataDir;
    // The front end's network behaviour; the settings file's "adNetwork" section overrides it.
    platform::AdNetworkConfig network;
  };

  // Reads and checks the settings, then configures the stand-ins and installs fresh managers, and
  // makes the calling thread the main thread of the main-thread queue. False, with `error` naming
  // the file and the bad setting, when the settings are unusable; nothing is changed then.
  static bool Configure(const Options& options, std::string& error);
  // Once per frame, before the engine's frame: advances a stepped network clock by the frame's
  // real time, then runs the actions handed over to the main thread.
  static void Pump(double frameSeconds);
  // Drops the managers, destroys every advert, closes the record file, drops queued actions.
  static void Shutdown();
};

}  // namespace services
