/*
 * Runs AdsManager against a simulated ad network and follows adverts through loading, showing,
 * closing and reloading, with the analytics events and log lines each step leaves behind. Most
 * tests move simulated time on with Run, which also delivers queued SDK events; one uses the real
 * clock and a worker thread to check which thread subscribers are called on. The network raises
 * events into the main-thread queue, and the manager and its subscribers see them only when that
 * queue is drained. The manager is a singleton, so its subscriptions and adverts last until Reset.
 */
#include "services/ads/ads_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/store/player_prefs.h"
#include "tests/services/services_fixture.h"

namespace {

using platform::AdKind;
using platform::AdState;
using servicestest::ServicesFixture;
using services::AdsManager;
using Events = std::vector<std::pair<std::string, std::string>>;

class AdsManagerTest : public ServicesFixture {
 protected:
  // Looks the singleton up on each use, so after a Reset it gives the new manager and not the
  // dropped one.
  AdsManager& ads() { return AdsManager::Inst(); }
};

TEST_F(AdsManagerTest, StartSdkStartsOnceWithOneAdvertOfEachKind) {
  StartSdks();
  EXPECT_EQ(network_.gdprConsent(), std::optional<bool>(true));
  EXPECT_TRUE(network_.initialized());
  EXPECT_EQ(network_.applicationId(), services::AdsSettings::Defaults().applicationId);
  EXPECT_EQ(ads().bannerAd()->adUnitId(), services::AdsSettings::Defaults().bannerAds[0]);
  EXPECT_EQ(ads().bannerAd()->position(), platform::AdPosition::Bottom);
  EXPECT_EQ(ads().interstitial()->adUnitId(), services::AdsSettings::Defaults().interstitialAds[0]);
  // First launch: both start-up events of day 0.
  const Events startUp{{"IPU_RewardVideo", "INIT0"}, {"IPU_Interstitial", "INIT0"}};
  EXPECT_EQ(AnalyticsEvents(), startUp);

  // Keeps the first banner, so the check after the repeated starts compares object identity: a
  // banner recreated with the same settings would not pass.
  const auto banner = ads().bannerAd();
  for (int i = 0; i < 3; ++i) {
    // Long enough for the 0.5 s loads to finish, so the later starts meet a manager whose adverts
    // are already loaded. Neither a second advert of a kind nor a second pair of start-up events
    // may appear.
    Run(1.0);
    StartSdks();
  }
  EXPECT_EQ(ads().bannerAd(), banner);
  for (AdKind kind : {AdKind::Banner, AdKind::RewardedVideo, AdKind::Interstitial})
    EXPECT_EQ(network_.LiveCount(kind), 1);
  EXPECT_EQ(AnalyticsEvents(), startUp);
  EXPECT_TRUE(ads().IsCanShowInterstitial());
  EXPECT_EQ(ads().bannerAd()->state(), AdState::Loaded);
}

TEST_F(AdsManagerTest, ClosingAnInterstitialReportsTheImpressionReloadsAndThenNotifies) {
  engine_.prefs().SetString("DayNum", "2024-03-06 ");  // today, the 9th, is day 3
  engine_.scenes().Register("Game scene", [](engine::Scene&) {});
  engine_.scenes().Register("Dance scene", [](engine::Scene&) {});
  ASSERT_TRUE(engine_.LoadSceneNow("Game scene"));
  StartSdks();
  EXPECT_FALSE(ads().IsCanShowInterstitial()) << "still loading";
  // Just past the 0.5 s a load takes.
  Run(0.6);
  ASSERT_TRUE(ads().IsCanShowInterstitial());

  // Stands for the match controller: on close, the results scene.
  int notified = 0;
  // These two are recorded inside the handler because the order is what matters: by the time of
  // the notification both events must be logged and the next load must have begun. Checked only
  // after Run, they could not show which came first.
  size_t eventsWhenNotified = 0;
  AdState interstitialWhenNotified{};
  const uint64_t token = ads().OnInterHandleOnAdClosed.Subscribe([&] {
    ++notified;
    eventsWhenNotified = AnalyticsEvents().size();
    interstitialWhenNotified = ads().interstitial()->state();
    engine_.scenes().LoadScene("Dance scene");
  });
  // The start-up events are already in the list, so what the advert adds is counted from here.
  const size_t eventsBefore = AnalyticsEvents().size();

  ads().ShowInterstitial();
  EXPECT_EQ(ads().interstitialsShown(), 1u);
  EXPECT_FALSE(ads().IsCanShowInterstitial());
  // An advert is on screen for 3 s. 2.9 s stops just short of the close, with nobody notified and
  // the scene unchanged; the 0.2 s that follow carry it over.
  Run(2.9);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(engine_.scene().name(), "Game scene");
  Run(0.2);

  EXPECT_EQ(notified, 1);
  const Events events = AnalyticsEvents();
  ASSERT_EQ(events.size(), eventsBefore + 2);
  // The day number goes into the event: from the 6th to the 9th is 3 days, hence IPU3.
  EXPECT_EQ(events[eventsBefore], (std::pair<std::string, std::string>{"IPU_Interstitial", "IPU3"}));
  EXPECT_EQ(events[eventsBefore + 1], (std::pair<std::string, std::string>{"Impression_Inter", "chuanshanjia "}));
  EXPECT_EQ(eventsWhenNotified, eventsBefore + 2);
  EXPECT_EQ(interstitialWhenNotified, AdState::Loading);
  EXPECT_TRUE(Logged("插屏广告广告关闭时调用"));
  EXPECT_EQ(engine_.scene().name(), "Dance scene");

  // The second advert below is shown and closed like the first. The notification count stays at 1
  // while the shown count reaches 2, so only the subscription has ended, not the reloading.
  ads().OnInterHandleOnAdClosed.Unsubscribe(token);
  Run(0.6);
  EXPECT_TRUE(ads().IsCanShowInterstitial());
  ads().ShowInterstitial();
  Run(3.1);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(ads().interstitialsShown(), 2u);
}

TEST_F(AdsManagerTest, AFailedInterstitialLoadRetriesAfterGrowingWaitsWhileBannerAndVideoStayFailed) {
  auto config = SteppedNetwork();
  // Every load fails, so the manager never gets out of its retry sequence during this test.
  config.failureRate = 1.0;
  Configure(config);
  StartSdks();
  // The load takes 0.5 s; the extra frame lets the failure be delivered to the manager.
  Run(0.5 + kFrame);
  EXPECT_EQ(ads().interstitialsFailed(), 1u);
  EXPECT_EQ(ads().interstitial()->state(), AdState::Failed) << "not retried at once";
  EXPECT_EQ(ads().retryDelay(), AdsManager::kFirstRetrySeconds);
  EXPECT_EQ(ads().bannerAd()->state(), AdState::Failed);
  EXPECT_EQ(ads().rewardedVideoAd()->state(), AdState::Failed);
  EXPECT_TRUE(Logged("插屏广告加载失败调用:2 network-error: the ad server could not be reached"));
  EXPECT_TRUE(Logged("Banner广告加载失败:2 network-error"));
  EXPECT_TRUE(Logged("奖励广告加载失败调用:2 network-error"));

  // Failures come after waits of 1, 2, 4, 8 … s (each plus the 0.5 s load), up to a minute.
  std::vector<double> failedAt;
  // Goes frame by frame so that each failure gets a time of its own. With the gaps described
  // above, 300 s hold about nine failures, at 1.5, 4, 8.5, 17, 33.5, 66, 126.5, 187 and 247.5 s,
  // which is inside the bounds of 6 and 12 checked below.
  for (double t = 0.0; t < 300.0; t += kFrame) {
    const uint64_t before = ads().interstitialsFailed();
    Run(kFrame);
    if (ads().interstitialsFailed() != before) failedAt.push_back(t);
  }
  ASSERT_GE(failedAt.size(), 6u);
  EXPECT_LE(failedAt.size(), 12u) << "not one load per frame";
  for (size_t i = 1; i < failedAt.size(); ++i) {
    // The first recorded failure already ends the 1 s wait, so gap 1 belongs to the 2 s wait: 1 *
    // (1 << 1) + 0.5 = 2.5. At gap 6 the doubling would give 64 s and the cap takes over. Holding
    // the shift at 20 keeps it within int however many failures there are.
    const double expected = std::min(AdsManager::kFirstRetrySeconds * (1 << std::min<size_t>(i, 20)),
                                     AdsManager::kLongestRetrySeconds) + 0.5;
    // The tolerance covers the times being taken in whole frames.
    EXPECT_NEAR(failedAt[i] - failedAt[i - 1], expected, 0.1) << "wait " << i;
  }
  EXPECT_EQ(ads().bannerAd()->state(), AdState::Failed);

  // A match decided now goes straight on: nothing is ready and a show request changes nothing.
  EXPECT_FALSE(ads().IsCanShowInterstitial());
  ads().ShowInterstitial();
  EXPECT_EQ(ads().interstitialsShown(), 0u);
  EXPECT_FALSE(network_.IsShowingFullScreen());
}

TEST_F(AdsManagerTest, ARewardedVideoWatchedToTheEndIsReportedAndLoadedAgain) {
  std::vector<std::string> seen;
  auto& a = ads();
  // Subscribed before the SDK starts, so the very first load is part of the recorded sequence.
  a.OnHandleRewardedAdLoaded.Subscribe([&](auto&, auto&) { seen.push_back("loaded"); });
  a.OnHandleRewardedAdOpening.Subscribe([&](auto&, auto&) { seen.push_back("opening"); });
  a.OnHandleOnVideoStarted.Subscribe([&](auto&, auto&) { seen.push_back("video started"); });
  a.OnHandleOnVideoCompleted.Subscribe([&](auto&, auto&) { seen.push_back("video completed"); });
  a.OnHandleOnRewarded.Subscribe([&](const AdsManager::RewardedSender& sender, const platform::AdReward& reward) {
    // The sender is the manager's own advert object, not a copy, so a subscriber can compare it or
    // query it.
    EXPECT_EQ(sender, a.rewardedVideoAd());
    seen.push_back("rewarded " + reward.type + " " + std::to_string(reward.amount));
  });
  a.OnHandleOnRewardedFailed.Subscribe([&](auto&, auto&) { seen.push_back("reward failed"); });
  a.OnHandleHandleRewardedAdClosed.Subscribe([&](auto&, auto&) { seen.push_back("closed"); });

  StartSdks();
  EXPECT_FALSE(a.IsCanShowRewardView());
  EXPECT_TRUE(Logged("奖励视频能否播放:False"));
  Run(0.6);
  EXPECT_TRUE(a.IsCanShowRewardView());
  EXPECT_TRUE(Logged("奖励视频能否播放:True"));

  // Leaves out the start-up events, so the comparison below covers only what watching the video
  // reports.
  const size_t eventsBefore = AnalyticsEvents().size();
  a.ShowRewardView();
  Run(3.1);
  // The exact order is the rule here: the reward comes after the video has completed and before
  // the close. A subscriber may therefore count on having the reward by the time it is told of the
  // close.
  EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "opening", "video started", "video completed",
                                            "rewarded coins 1", "closed"}));
  const Events events = AnalyticsEvents();
  EXPECT_EQ(Events(events.begin() + eventsBefore, events.end()),
            (Events{{"IPU_RewardVideo", "IPU0"}, {"Impression_Video", "chuanshanjia "}}));
  EXPECT_TRUE(Logged("用户获得奖励时 received for: coins, 1"));
  // The next load has started by the time the close has been handled, but has not finished; the
  // 0.6 s that follow complete it.
  EXPECT_EQ(a.rewardedVideoAd()->state(), AdState::Loading);
  Run(0.6);
  EXPECT_EQ(seen.back(), "loaded");
}

TEST_F(AdsManagerTest, SdkEventsReachSubscribersOnTheMainThreadOnlyWhenTheQueueIsDrained) {
  // The real clock: events come whenever the worker gets to them, as with a real SDK.
  platform::AdNetworkConfig config;
  // Latencies of a millisecond keep the test quick in real time. The order in which the worker and
  // the main thread run is left open, so the checks below wait for conditions, not for fixed
  // times.
  config.loadLatencySeconds = 0.001;
  config.showSeconds = 0.001;
  config.videoSeconds = 0.0;
  Configure(config);
  const auto main = std::this_thread::get_id();
  auto& queue = platform::MainThreadQueue::Instance();
  bool draining = false;
  int calls = 0, offMainOrOutsideDrain = 0;
  auto check = [&] {
    ++calls;
    // Adds 1 for a call on another thread, or on the main thread while the queue is not being
    // drained. It is counted here and checked once at the end, so an offence in any of the three
    // phases is caught.
    offMainOrOutsideDrain += std::this_thread::get_id() != main || !draining;
  };
  ads().OnHandleRewardedAdLoaded.Subscribe([&](auto&, auto&) { check(); });
  ads().OnHandleOnRewarded.Subscribe([&](auto&, auto&) { check(); });
  ads().OnInterHandleOnAdClosed.Subscribe(check);
  // Drains repeatedly until the condition holds. The flag is up only around Drain itself, so a
  // handler called while waiting for the network counts as an offence. The 60 s limit turns a lost
  // event into a failed assertion instead of a hang.
  auto drainUntil = [&](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      // Waits at most 50 ms and ignores the result: the loop drains and tests the condition again
      // whether or not the network was idle.
      network_.WaitUntilIdle(std::chrono::milliseconds(50));
      draining = true;
      queue.Drain();
      draining = false;
    }
    return done();
  };

  StartSdks();
  // The loads must have finished before the next check. Only then does a count of 0 mean that the
  // events were held in the queue, and not that they had yet to be raised.
  ASSERT_TRUE(network_.WaitUntilIdle(std::chrono::seconds(60)));
  EXPECT_EQ(calls, 0) << "raised on the worker, not yet handed over";
  // The loaded video accounts for the single call. The interstitial has no loaded subscriber here,
  // so its readiness is asked for separately before it is shown.
  ASSERT_TRUE(drainUntil([&] { return calls == 1 && ads().IsCanShowInterstitial(); }));

  ads().ShowInterstitial();
  ASSERT_TRUE(drainUntil([&] { return calls == 2; }));
  ads().ShowRewardView();
  ASSERT_TRUE(drainUntil([&] { return calls == 3; }));
  EXPECT_EQ(offMainOrOutsideDrain, 0);
}

TEST_F(AdsManagerTest, ADroppedManagerIgnoresTheEventsStillQueuedForIt) {
  int notified = 0;
  StartSdks();
  ads().OnHandleRewardedAdLoaded.Subscribe([&](auto&, auto&) { ++notified; });
  // Moves the network's time directly instead of through Run, which would also deliver the events.
  network_.AdvanceTime(1.0);  // raised and queued, not drained
  // Without something in the queue the rest of the test would pass for no reason.
  ASSERT_GT(platform::MainThreadQueue::Instance().pending(), 0u);

  AdsManager::Reset();
  for (AdKind kind : {AdKind::Banner, AdKind::RewardedVideo, AdKind::Interstitial})
    EXPECT_EQ(network_.LiveCount(kind), 0) << "the dropped manager's adverts are destroyed";
  // Now the old events are delivered, after their manager has gone. They must neither reach its
  // former subscriber nor start the new manager that ads() returns next.
  Run(1.0);
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(ads().isInitSDK());
}

}  // namespace
