#pragma once
// The game's analytics: starts the analytics SDK once per process, sends named events with a text
// label, and keeps the player's day number, the count of calendar days since the first launch,
// with the once-a-day start-up events it labels. Main thread only.
//
// A process-wide object reached through Inst(), created on first use from the options last
// installed; tests install fresh options (and with them a fresh manager) through Install().

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>
#include <utility>
#include <memory>
#include <string>
#include <string_view>

#include "services/analytics/analytics_settings.h"

namespace engine {
class PlayerPrefs;
}
namespace platform {
class AnalyticsSdk;
}

namespace services {

class AnalyticsManager {
 public:
  // The current local date and time (wall-clock, no time zone), injectable for tests.
  using LocalClock = std::function<std::chrono::local_seconds()>;

  struct Options {
    AnalyticsSettings settings = AnalyticsSettings::Defaults();
    LocalClock clock;                        // empty: the system's local time
    engine::PlayerPrefs* prefs = nullptr;    // null: the store of engine::Engine::Current()
    platform::AnalyticsSdk* sdk = nullptr;   // null: platform::AnalyticsSdk::Instance()
  };

  static AnalyticsManager& Inst();
  // Drops the current manager; the next Inst() makes a fresh one with `options`.
  static void Install(Options options);
  static void Reset() { Install({}); }

  explicit AnalyticsManager(Options options);

  // Starts the analytics SDK with the application key and the channel "Android", once.
  void StartSdk();
  // Recomputed on every read: 0 on the day "DayNum" is first written, 1 on the next calendar day
  // whatever the time of day, and so on.
  int DayNum();
  // The daily tests: true when the start-up event was already sent on today's day number;
  // otherwise the day is marked as sent (before the caller sends) and false is returned.
  bool RVSend();
  bool InterSend();
  void RVInitSend();
  void InterInitSend();
  void SendAnalyticsEvent(std::string_view eventId, std::string_view label);

  const std::string& AnalyticsAppKey() const { return settings_.analyticsAppKey; }
  int daynum() const { return daynum_; }
  bool rvSend() const { return rvSend_; }
  bool interSend() const { return interSend_; }
  bool isInitSDK() const { return isInitSDK_; }
  // Every event this manager has sent since it was created.
  uint64_t eventsSent() const { return eventsSent_; }

  // The store keys of the day bookkeeping; the game's key table re-exports them, so that each
  // key is spelled once.
  static constexpr std::string_view kDayNumKey = "DayNum";
  static constexpr std::string_view kRVInitNumKey = "RVInitNum";
  static constexpr std::string_view kInterInitNumKey = "InterInitNum";

 private:
  engine::PlayerPrefs* Prefs() const;
  bool DailyTest(std::string_view key, bool& result);
  void Send(std::string_view eventId, std::string_view label);

  AnalyticsSettings settings_;
  LocalClock clock_;
  engine::PlayerPrefs* prefs_;
  platform::AnalyticsSdk& sdk_;
  int daynum_ = 0;
  bool rvSend_ = false;
  bool interSend_ = false;
  bool isInitSDK_ = false;
  uint64_t eventsSent_ = 0;
  std::vector<std::pair<std::string, std::string>> held_;  // sent before the SDK started
};

}  // namespace services
