/*
 * Holds or forwards analytics events and works out the day number that labels the once-a-day ones.
 * Events pass through Send(), which queues them until StartSdk() has run and afterwards hands them
 * straight to the SDK. RVInitSend() and InterInitSend() first ask DailyTest(), which recomputes
 * the day with DayNum() and compares it with the number stored under its key. The first-launch
 * date and both marks live in the preference store, so a fresh manager carries on from them.
 */
#include "services/analytics/analytics_manager.h"

#include <cassert>
#include <cstdio>
#include <ctime>
#include <optional>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "engine/store/player_prefs.h"
#include "platform/analytics/analytics_sdk.h"

namespace services {

namespace {

using namespace std::chrono;

local_seconds SystemLocalNow() {
  const std::time_t t = system_clock::to_time_t(system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
  const local_days day{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday};
  return day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

// "yyyy-MM-dd " (with the trailing blank).
std::string FormatDate(local_seconds t) {
  const year_month_day ymd{floor<days>(t)};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u ", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return buf;
}

// The stored date followed by "00:00:00": midnight of that date, or none when it is not a date.
std::optional<local_seconds> ParseMidnight(const std::string& stored) {
  int y = 0;
  unsigned m = 0, d = 0;
  int consumed = 0;
  // %n is not counted in the result, so 3 means year, month and day were all read; consumed then
  // marks where the trailing blank written by FormatDate() begins.
  if (std::sscanf(stored.c_str(), "%d-%u-%u%n", &y, &m, &d, &consumed) != 3) return std::nullopt;
  for (size_t i = static_cast<size_t>(consumed); i < stored.size(); ++i)
    if (stored[i] != ' ') return std::nullopt;
  const year_month_day ymd{year{y}, month{m}, day{d}};
  // Catches numbers that form no calendar day, such as 30 February.
  if (!ymd.ok()) return std::nullopt;
  return local_days{ymd} + seconds{0};
}

struct Slot {
  std::unique_ptr<AnalyticsManager> instance;
  AnalyticsManager::Options options;
};

Slot& TheSlot() {
  // Allocated once and never deleted, so no destructor runs for it at process exit.
  static Slot* slot = new Slot();
  return *slot;
}

}  // namespace

AnalyticsManager& AnalyticsManager::Inst() {
  Slot& slot = TheSlot();
  if (!slot.instance) slot.instance = std::make_unique<AnalyticsManager>(slot.options);
  return *slot.instance;
}

void AnalyticsManager::Install(Options options) {
  Slot& slot = TheSlot();
  // Destroys the manager with its held events and counters; a reference taken from Inst() earlier
  // must not be used after this.
  slot.instance.reset();
  slot.options = std::move(options);
}

// The SDK is bound here and must outlive the manager, while a null prefs stays null and is
// resolved by Prefs() at each use.
AnalyticsManager::AnalyticsManager(Options options)
    : settings_(std::move(options.settings)),
      clock_(options.clock ? std::move(options.clock) : LocalClock(SystemLocalNow)),
      prefs_(options.prefs),
      sdk_(options.sdk ? *options.sdk : platform::AnalyticsSdk::Instance()) {}

void AnalyticsManager::StartSdk() {
  if (isInitSDK_) return;
  // Set before the replay below, because Send() would otherwise put each held event back in the
  // queue.
  isInitSDK_ = true;
  sdk_.Start(settings_.analyticsAppKey, "Android");
  sdk_.SetLogEnabled(true);
  std::vector<std::pair<std::string, std::string>> held;
  held.swap(held_);
  for (const auto& [eventId, label] : held) Send(eventId, label);
}

engine::PlayerPrefs* AnalyticsManager::Prefs() const {
  if (prefs_) return prefs_;
  engine::Engine* engine = engine::Engine::Current();
  assert(engine && "the day number needs the preference store of a running engine");
  // With asserts compiled out this can be null; callers then skip the store, so the day number is
  // 0 and the daily tests return false on every call.
  return engine ? &engine->prefs() : nullptr;
}

int AnalyticsManager::DayNum() {
  engine::PlayerPrefs* prefs = Prefs();
  const local_seconds now = clock_();
  int dayNumber = 0;
  if (prefs && prefs->HasKey(kDayNumKey)) {
    const std::string stored = prefs->GetString(kDayNumKey);
    if (const auto midnight = ParseMidnight(stored)) {
      // Wall-clock difference, so that a change of summer time never moves a day boundary.
      const auto difference = now >= *midnight ? now - *midnight : *midnight - now;
      // From the stored midnight to 00:10 two dates later is 48 h 10 min, which floors to 2. With
      // the clock set to 30 hours before that midnight the result is 1, not a negative number.
      dayNumber = static_cast<int>(floor<days>(difference).count());
    } else {
      // The stored text is left as it is, so later reads give 0 as well.
      engine::Console::Error("stored first-launch date \"" + stored + "\" is not a date; day number 0");
    }
  } else {
    const std::string today = FormatDate(now);
    if (prefs) prefs->SetString(kDayNumKey, today);
    engine::Console::Log("初始记录时间 Now：" + today);
  }
  daynum_ = dayNumber;
  return dayNumber;
}

bool AnalyticsManager::DailyTest(std::string_view key, bool& result) {
  const int today = DayNum();
  engine::PlayerPrefs* prefs = Prefs();
  // HasKey() keeps a mark that was never written from passing for day 0. The test is for equality,
  // so a day number that moves back also counts as a new day.
  if (prefs && prefs->HasKey(key) && prefs->GetInt(key) == today) {
    result = true;
    return true;
  }
  result = false;
  if (prefs) prefs->SetInt(key, today);
  return false;
}

bool AnalyticsManager::RVSend() { return DailyTest(kRVInitNumKey, rvSend_); }
bool AnalyticsManager::InterSend() { return DailyTest(kInterInitNumKey, interSend_); }

void AnalyticsManager::RVInitSend() {
  if (RVSend()) return;
  // RVSend() has just refreshed daynum_, so on the second calendar day the label is "INIT1".
  Send("IPU_RewardVideo", "INIT" + std::to_string(daynum_));
}

void AnalyticsManager::InterInitSend() {
  if (InterSend()) return;
  Send("IPU_Interstitial", "INIT" + std::to_string(daynum_));
}

void AnalyticsManager::SendAnalyticsEvent(std::string_view eventId, std::string_view label) { Send(eventId, label); }

void AnalyticsManager::Send(std::string_view eventId, std::string_view label) {
  // The SDK drops what it is sent before it starts: such events wait for StartSdk(), in order.
  if (!isInitSDK_) {
    held_.emplace_back(eventId, label);
    return;
  }
  sdk_.SendEvent(eventId, label);
  ++eventsSent_;
  engine::Console::Log("统计事件 " + std::string(eventId) + " : " + std::string(label));
}

}  // namespace services
