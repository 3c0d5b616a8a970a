/*
 * Runs the analytics and attribution managers against a clock the tests set and preferences they
 * can read back. A start-up event takes one path: the day number is worked out from the stored
 * first-use date, compared with the day marked for that event, marked, and then sent with the
 * number in its label. Events requested before StartSdk wait for it. The state that ties the calls
 * together lives in the preference keys DayNum, RVInitNum and InterInitNum, so a test can stage a
 * situation by writing them before it calls the manager. What was really sent is read from the
 * recorded events.
 */
#include "services/analytics/analytics_manager.h"

#include <gtest/gtest.h>

#include "engine/store/player_prefs.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/analytics/attribution_sdk.h"
#include "services/analytics/attribution_manager.h"
#include "tests/services/services_fixture.h"

namespace {

using servicestest::ServicesFixture;
using services::AnalyticsManager;
using Events = std::vector<std::pair<std::string, std::string>>;

class AnalyticsManagerTest : public ServicesFixture {
 protected:
  // The same store that the manager behind Inst() uses, so tests can both prepare its keys and
  // read what it wrote.
  engine::PlayerPrefs& prefs() { return engine_.prefs(); }
};

// Dates are subtracted, not durations: 23:59 to 00:01 is two minutes but counts 1, while March 9
// at 00:00 to March 15 at 23:59 is almost seven days but counts 6. February 28 to March 1, 2024
// gives 2 because of the leap day. A clock two days behind the first use gives 1, not a negative
// number.
TEST_F(AnalyticsManagerTest, DayNumCountsCalendarDaysSinceTheFirstUseWhateverTheTimeOfDay) {
  struct Case {
    const char* name;
    std::chrono::local_seconds firstUse, readAt;
    int expected;
  } cases[] = {
      {"a minute past midnight the next day", At(2024, 3, 9, 23, 59), At(2024, 3, 10, 0, 1), 1},
      {"a minute earlier on the same day", At(2024, 3, 9, 23, 59), At(2024, 3, 9, 23, 58), 0},
      {"six days later, just after midnight", At(2024, 3, 9, 10, 0), At(2024, 3, 15, 0, 1), 6},
      {"six days later, just before midnight", At(2024, 3, 9, 0, 0), At(2024, 3, 15, 23, 59), 6},
      {"across the end of a year", At(2024, 12, 31, 23, 59), At(2025, 1, 1, 0, 1), 1},
      {"across a leap day", At(2024, 2, 28, 12, 0), At(2024, 3, 1, 12, 0), 2},
      {"a clock set back before the first use", At(2024, 3, 9, 12, 0), At(2024, 3, 7, 12, 0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::PlayerPrefs store;  // fresh and in memory for each case
    std::chrono::local_seconds now = c.firstUse;
    AnalyticsManager::Options options;
    options.prefs = &store;
    // Captures now by reference, so assigning to it below moves the manager's clock.
    options.clock = [&] { return now; };
    AnalyticsManager analytics(options);
    // This first call stores the first-use date, so it has to come before the clock moves.
    EXPECT_EQ(analytics.DayNum(), 0);
    now = c.readAt;
    EXPECT_EQ(analytics.DayNum(), c.expected);
    EXPECT_EQ(analytics.daynum(), c.expected);
  }
}

TEST_F(AnalyticsManagerTest, TheFirstUseStoresTodaysDateOnceAsText) {
  now_ = At(2024, 3, 9, 23, 59);
  auto& analytics = AnalyticsManager::Inst();
  EXPECT_EQ(analytics.DayNum(), 0);
  // The stored text ends with a space, which is part of the format and appears in the log line
  // too.
  EXPECT_EQ(prefs().GetString("DayNum"), "2024-03-09 ");
  EXPECT_TRUE(Logged("初始记录时间 Now：2024-03-09 "));

  now_ = At(2024, 4, 1, 8, 0);
  // March 9 to March 31 is 22 days, and April 1 makes 23. The stored date must stay as it was, or
  // the count would start again at 0.
  EXPECT_EQ(analytics.DayNum(), 23);
  EXPECT_EQ(prefs().GetString("DayNum"), "2024-03-09 ");
}

TEST_F(AnalyticsManagerTest, DailyStartUpEventsGoOncePerDayNumber) {
  auto& analytics = AnalyticsManager::Inst();
  analytics.StartSdk();
  analytics.RVInitSend();
  analytics.InterInitSend();
  analytics.RVInitSend();
  analytics.InterInitSend();
  // Four requests on day 0 give two events, one for each kind, since the two kinds are marked
  // separately.
  EXPECT_EQ(AnalyticsEvents(), (Events{{"IPU_RewardVideo", "INIT0"}, {"IPU_Interstitial", "INIT0"}}));
  EXPECT_TRUE(analytics.rvSend());
  EXPECT_TRUE(analytics.interSend());

  // Exactly 24 hours moves the date by one day and keeps the time of day.
  now_ += std::chrono::hours{24};
  analytics.RVInitSend();
  analytics.RVInitSend();
  analytics.InterInitSend();
  EXPECT_EQ(AnalyticsEvents(), (Events{{"IPU_RewardVideo", "INIT0"},
                                       {"IPU_Interstitial", "INIT0"},
                                       {"IPU_RewardVideo", "INIT1"},
                                       {"IPU_Interstitial", "INIT1"}}));
  EXPECT_EQ(prefs().GetInt("RVInitNum"), 1);
  EXPECT_EQ(prefs().GetInt("InterInitNum"), 1);
  // Seven requests were made over the two days, and four of them led to an event.
  EXPECT_EQ(analytics.eventsSent(), 4u);
}

TEST_F(AnalyticsManagerTest, TheDayIsMarkedBeforeTheStartUpEventIsSent) {
  // With this first use the fixture's clock stands on day 5, and a mark of 4 means today's event
  // is still due.
  prefs().SetString("DayNum", "2024-03-04 ");
  prefs().SetInt("RVInitNum", 4);
  auto& analytics = AnalyticsManager::Inst();
  analytics.StartSdk();  // the SDK's own log shows the moment of the send
  // No day mark used here is -1, so this value left unchanged would show that the send was never
  // seen.
  int markedWhenSent = -1;
  // The sink reads the stored mark at the moment the SDK logs the event. It captures locals of
  // this test, so the previous sink has to be put back before they go out of scope.
  auto previous = engine::Console::SetSink([&](engine::LogChannel, std::string_view line) {
    if (line.find("[analytics] event IPU_RewardVideo") != std::string_view::npos)
      markedWhenSent = prefs().GetInt("RVInitNum");
  });

  // The answer tells whether today was already marked, and asking marks it: the first call gives
  // false and turns 4 into 5, the second gives true.
  EXPECT_FALSE(analytics.RVSend());
  EXPECT_EQ(prefs().GetInt("RVInitNum"), 5);
  EXPECT_TRUE(analytics.RVSend());

  // The calls above used up today's turn, so the mark goes back to 4 to make the event due again.
  // Marking after the send would let the sink see 4 instead of 5.
  prefs().SetInt("RVInitNum", 4);
  analytics.RVInitSend();
  engine::Console::SetSink(std::move(previous));
  EXPECT_EQ(markedWhenSent, 5);
  EXPECT_EQ(AnalyticsEvents(), (Events{{"IPU_RewardVideo", "INIT5"}}));
  analytics.RVInitSend();
  EXPECT_EQ(AnalyticsEvents().size(), 1u);
}

// The advertising start-up requests its daily events before the analytics SDK starts (a match
// starts the advertising first): they wait and reach the SDK after its start, in order.
TEST_F(AnalyticsManagerTest, EventsSentBeforeTheSdkStartsWaitForIt) {
  auto& analytics = AnalyticsManager::Inst();
  analytics.RVInitSend();
  analytics.InterInitSend();
  EXPECT_TRUE(AnalyticsEvents().empty());
  EXPECT_EQ(prefs().GetInt("RVInitNum"), 0) << "day 0, marked at once";
  // HasKey tells a stored 0 from a key that was never written.
  EXPECT_TRUE(prefs().HasKey("RVInitNum"));
  analytics.StartSdk();
  std::vector<std::string> order;
  std::ifstream in(dir_.path() / platform::EventRecorder::kFileName);
  for (std::string line; std::getline(in, line);) {
    // A record without a label adds an empty text after the space, which is why the start shows up
    // as "start " below.
    const auto record = nlohmann::json::parse(line);
    if (record["sdk"] == "analytics") order.push_back(record["type"].get<std::string>() + " " + record.value("label", ""));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"start ", "event INIT0", "event INIT0"}));
  EXPECT_EQ(analytics.eventsSent(), 2u);
}

TEST_F(AnalyticsManagerTest, EachManagerStartsItsSdkOncePerProcess) {
  auto& analytics = AnalyticsManager::Inst();
  auto& attribution = services::AttributionManager::Inst();
  for (int i = 0; i < 2; ++i) {
    analytics.StartSdk();
    attribution.StartSdk();
  }
  EXPECT_TRUE(analytics.isInitSDK());
  EXPECT_TRUE(attribution.isInitSDK());

  auto& analyticsSdk = platform::AnalyticsSdk::Instance();
  EXPECT_EQ(analyticsSdk.applicationKey(), services::AnalyticsSettings::Defaults().analyticsAppKey);
  EXPECT_EQ(analyticsSdk.channel(), "Android");
  EXPECT_TRUE(analyticsSdk.logEnabled());
  auto& attributionSdk = platform::AttributionSdk::Instance();
  EXPECT_EQ(attributionSdk.devKey(), services::AnalyticsSettings::Defaults().attributionDevKey);
  EXPECT_EQ(attributionSdk.appId(), "com.zeph.tennis");

  int starts = 0, inits = 0;
  std::vector<std::string> attributionEvents;
  std::ifstream in(dir_.path() / platform::EventRecorder::kFileName);
  for (std::string line; std::getline(in, line);) {
    const auto record = nlohmann::json::parse(line);
    // Each comparison adds 1 when it holds and 0 otherwise, so these are counts of matching lines.
    starts += record["sdk"] == "analytics" && record["type"] == "start";
    inits += record["sdk"] == "attribution" && record["type"] == "init";
    if (record["sdk"] == "attribution" && record["type"] == "event") attributionEvents.push_back(record["name"]);
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(inits, 1);
  // Two StartSdk calls must leave a single APP_START, not one for each call.
  EXPECT_EQ(attributionEvents, std::vector<std::string>{"APP_START"});
}

}  // namespace
