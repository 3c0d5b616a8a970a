/*
 * Checks that simulated adverts load, show, reward and close through events raised on the
 * network's own worker thread. Most tests use a stepped clock: time passes only through
 * AdvanceTime, and the events that fall due are already logged when the call returns, so the log
 * can be compared at once. The handlers do nothing but write to an EventLog, which locks because
 * two threads use it. One test runs on the real clock and waits until the network is idle. The
 * last one steps network and engine together to follow the views that draw the adverts.
 */
#include "platform/ads/ad_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "platform/ads/banner_ad.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/house_advert_view.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ads/rewarded_video_ad.h"

namespace {

using namespace platform;

// What the worker thread raised, in order, and whether any of it came on the test's thread.
class EventLog {
 public:
  void Add(std::string name) {
    std::lock_guard lock(mutex_);
    names_.push_back(std::move(name));
    // One call on the test's thread sets the flag for good, so a single wrongly delivered event is
    // enough to be noticed.
    if (std::this_thread::get_id() == main_) onMainThread_ = true;
  }
  // Returns a copy made under the lock, so a test can compare it while the worker goes on adding
  // names.
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }
  bool onMainThread() const {
    std::lock_guard lock(mutex_);
    return onMainThread_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  bool onMainThread_ = false;
  // Taken when the log is constructed, so the log has to be created on the test's own thread.
  const std::thread::id main_ = std::this_thread::get_id();
};

// The tests are written around these times: a load ends after 0.5 s, an interstitial closes by
// itself after 3 s, and a rewarded video plays for 2 s.
AdNetworkConfig Stepped() {
  AdNetworkConfig c;
  c.steppedClock = true;
  c.loadLatencySeconds = 0.5;
  c.showSeconds = 3.0;
  c.videoSeconds = 2.0;
  return c;
}

// Showing is not logged for an interstitial, so its expected lists go straight from "loaded" to
// "closed".
void Watch(InterstitialAd& ad, EventLog& log) {
  ad.OnAdLoaded.Subscribe([&](auto&, auto&) { log.Add("loaded"); });
  ad.OnAdFailedToLoad.Subscribe([&](auto&, const AdFailedEventArgs& a) { log.Add("failed " + a.error.ToString()); });
  ad.OnAdClosed.Subscribe([&](auto&, auto&) { log.Add("closed"); });
}

// Logs the reward with its type and amount, as in "rewarded coins 1", so a wrong payout fails the
// comparison as well as a missing one.
void Watch(RewardedVideoAd& ad, EventLog& log) {
  ad.OnAdLoaded.Subscribe([&](auto&, auto&) { log.Add("loaded"); });
  ad.OnAdShown.Subscribe([&](auto&, auto&) { log.Add("shown"); });
  ad.OnAdClicked.Subscribe([&](auto&, auto&) { log.Add("clicked"); });
  ad.OnVideoStarted.Subscribe([&](auto&, auto&) { log.Add("video started"); });
  ad.OnVideoCompleted.Subscribe([&](auto&, auto&) { log.Add("video completed"); });
  ad.OnRewarded.Subscribe(
      [&](auto&, const AdReward& r) { log.Add("rewarded " + r.type + " " + std::to_string(r.amount)); });
  ad.OnRewardFailed.Subscribe([&](auto&, auto&) { log.Add("reward failed"); });
  ad.OnAdClosed.Subscribe([&](auto&, auto&) { log.Add("closed"); });
}

TEST(AdNetworkTest, ALoadEndsAfterItsLatencyWithAnEventFromTheWorkerThread) {
  AdNetwork net(Stepped());
  net.SetGdprConsent(true);
  net.Initialize("app");
  auto ad = net.CreateInterstitial("unit");
  EventLog log;
  Watch(*ad, log);

  ad->Load();
  // 0.4 s is short of the 0.5 s latency. The 0.1 s added below brings the clock exactly to the due
  // time, which must already count as reached.
  net.AdvanceTime(0.4);
  EXPECT_TRUE(log.names().empty());
  EXPECT_FALSE(ad->IsReady());
  EXPECT_EQ(ad->state(), AdState::Loading);

  net.AdvanceTime(0.1);
  EXPECT_EQ(log.names(), std::vector<std::string>{"loaded"});
  EXPECT_FALSE(log.onMainThread());
  EXPECT_TRUE(ad->IsReady());
  EXPECT_EQ(net.gdprConsent(), std::optional<bool>(true));
  EXPECT_EQ(net.applicationId(), "app");
}

TEST(AdNetworkTest, LoadOutcomesFollowInitialisationFailureAndFill) {
  // Each failing case spoils a single condition and leaves the others favourable, so the message
  // shows which one decided the outcome. The text is the error's number, name and explanation.
  struct Case {
    bool initialise;
    double failureRate, fillRate;
    std::string expected;
  } cases[] = {
      {true, 0.0, 1.0, "loaded"},
      {true, 1.0, 1.0, "failed 2 network-error: the ad server could not be reached"},
      {true, 0.0, 0.0, "failed 3 no-fill: no advert to fill the request"},
      {false, 0.0, 1.0, "failed 1 not-initialized: the advertising SDK is not initialised"},
  };
  for (const Case& c : cases) {
    AdNetworkConfig config = Stepped();
    config.failureRate = c.failureRate;
    config.fillRate = c.fillRate;
    AdNetwork net(config);
    if (c.initialise) net.Initialize("app");
    auto ad = net.CreateInterstitial("unit");
    EventLog log;
    Watch(*ad, log);
    ad->Load();
    net.AdvanceTime(0.5);
    EXPECT_EQ(log.names(), std::vector<std::string>{c.expected});
    EXPECT_EQ(ad->IsReady(), c.expected == "loaded");
  }
}

// Each call builds a network of its own, so equal strings mean that the outcomes depend on the
// seed and not on anything left over from an earlier run.
TEST(AdNetworkTest, TheSameSeedGivesTheSameOutcomesAndTheFillRateIsHonoured) {
  auto outcomes = [](uint64_t seed) {
    AdNetworkConfig config = Stepped();
    config.fillRate = 0.5;
    config.seed = seed;
    AdNetwork net(config);
    net.Initialize("app");
    auto ad = net.CreateInterstitial("unit");
    std::string result;
    for (int i = 0; i < 200; ++i) {
      // This also reloads an advert that is already ready, and each load has to draw again. If a
      // ready advert simply stayed ready, nearly all letters would be L and the upper bound below
      // would fail.
      ad->Load();
      net.AdvanceTime(0.5);
      result += ad->IsReady() ? 'L' : 'F';
    }
    return result;
  };
  const std::string first = outcomes(7);
  EXPECT_EQ(first, outcomes(7));
  const auto loaded = std::count(first.begin(), first.end(), 'L');
  // At a fill rate of 0.5 about 100 of the 200 loads succeed, with a standard deviation near 7, so
  // the bounds leave more than five deviations on either side.
  EXPECT_GT(loaded, 60);
  EXPECT_LT(loaded, 140);
}

TEST(AdNetworkTest, ARewardedVideoRaisesItsShowEventsInOrder) {
  struct Case {
    const char* name;
    double userClosesAt;  // < 0: never
    std::vector<std::string> expected;
  } cases[] = {
      {"watched to the end, closes itself",
       -1.0,
       {"loaded", "shown", "video started", "video completed", "rewarded coins 1", "closed"}},
      {"closed by the user before the end", 1.0, {"loaded", "shown", "video started", "reward failed", "closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdNetwork net(Stepped());
    net.Initialize("app");
    auto ad = net.CreateRewardedVideo("unit");
    EventLog log;
    Watch(*ad, log);
    ad->Load();
    net.AdvanceTime(0.5);
    ad->Show();
    // Show takes effect at once, before the clock moves: the advert stops being ready and the
    // network counts it as showing.
    EXPECT_FALSE(ad->IsReady());
    EXPECT_TRUE(net.IsShowingFullScreen());
    for (double t = 0.0; t < 4.0; t += 0.25) {
      // Steps of 0.25 are exact in binary, so comparing doubles with == is reliable here. The user
      // closes after 1 s of the 2 s video, which must give "reward failed" in place of the
      // completion and the reward.
      if (c.userClosesAt >= 0.0 && t == c.userClosesAt) net.UserCloses(*ad);
      net.AdvanceTime(0.25);
    }
    EXPECT_EQ(log.names(), c.expected);
    EXPECT_FALSE(net.IsShowingFullScreen());
    // A shown advert is used up; it loads again like a new one.
    EXPECT_EQ(ad->state(), AdState::Created);
    ad->Load();
    net.AdvanceTime(0.5);
    EXPECT_TRUE(ad->IsReady());
  }
}

// A refused Show changes no state and is not kept for later. The second advert stays loaded and
// does not open when the first one closes.
TEST(AdNetworkTest, ShowRequestsThatCannotBeServedAreIgnored) {
  AdNetwork net(Stepped());
  net.Initialize("app");
  auto first = net.CreateInterstitial("a");
  auto second = net.CreateInterstitial("b");
  EventLog log;
  Watch(*first, log);
  Watch(*second, log);

  first->Show();  // not loaded yet
  EXPECT_EQ(first->state(), AdState::Created);
  EXPECT_FALSE(net.IsShowingFullScreen());

  first->Load();
  second->Load();
  net.AdvanceTime(0.5);
  first->Show();
  second->Show();  // one full-screen advert at a time
  EXPECT_EQ(second->state(), AdState::Loaded);
  // Exactly the show time of the first advert. A single "closed" in the shared log shows that the
  // second was never on screen.
  net.AdvanceTime(3.0);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"loaded", "loaded", "closed"}));
}

TEST(AdNetworkTest, ADestroyedAdvertRaisesNothingOfWhatItWasDoingButMayLoadAgain) {
  AdNetwork net(Stepped());
  net.Initialize("app");
  auto ad = net.CreateInterstitial("unit");
  // A second kind of advert, to show that destroying the interstitial lowers only the count of its
  // own kind.
  auto other = net.CreateBanner("banner");
  EventLog log;
  Watch(*ad, log);
  EXPECT_EQ(net.LiveCount(AdKind::Interstitial), 1);

  ad->Load();
  ad->Destroy();
  // Twice the load latency, so a load that had survived Destroy would have reported by now. The 5
  // s below likewise exceed the 3 s show time.
  net.AdvanceTime(1.0);
  ad->Show();
  net.AdvanceTime(5.0);
  EXPECT_TRUE(log.names().empty()) << "the load in progress was dropped; a destroyed advert does not show";
  EXPECT_TRUE(ad->destroyed());
  EXPECT_EQ(net.LiveCount(AdKind::Interstitial), 0);
  EXPECT_EQ(net.LiveCount(AdKind::Banner), 1);

  // Loading brings the destroyed advert back: it is counted as live again and still has its
  // earlier subscriptions, so Watch is not called a second time.
  ad->Load();
  net.AdvanceTime(1.0);
  EXPECT_EQ(log.names(), std::vector<std::string>{"loaded"}) << "through the handlers it had";
  EXPECT_EQ(net.LiveCount(AdKind::Interstitial), 1);
}

TEST(AdNetworkTest, WithARealClockEventsArriveFromTheWorkerThread) {
  AdNetworkConfig config;
  config.loadLatencySeconds = 0.01;
  AdNetwork net(config);
  net.Initialize("app");
  auto ad = net.CreateInterstitial("unit");
  EventLog log;
  Watch(*ad, log);
  ad->Load();
  // The minute is only an upper limit for a stuck worker; the call is expected to return soon
  // after the 0.01 s load has been reported.
  ASSERT_TRUE(net.WaitUntilIdle(std::chrono::seconds(60)));
  EXPECT_EQ(log.names(), std::vector<std::string>{"loaded"});
  EXPECT_FALSE(log.onMainThread());
}

TEST(AdNetworkTest, AdvertsAreDrawnAsInterfaceObjectsThatOutliveSceneLoads) {
  // Declared first and so destroyed last: the network and its adverts are gone before the engine
  // in which they are drawn.
  engine::Engine engine;
  // The scene's builder creates nothing, so a view found after loading it can only have survived
  // from before.
  engine.scenes().Register("Other", [](engine::Scene&) {});
  AdNetwork net(Stepped());
  net.Initialize("app");
  auto banner = net.CreateBanner("banner");
  auto ad = net.CreateInterstitial("unit");
  EventLog log;
  Watch(*ad, log);
  // The network moves first, so the engine frame that follows can already show the state it has
  // reached.
  auto frame = [&] {
    net.AdvanceTime(1.0 / 60.0);
    engine.RunFrame(1.0 / 60.0);
  };

  banner->Load();
  ad->Load();
  // The view exists as soon as the load is requested, but it stays hidden until the banner is
  // ready.
  auto* bannerView = engine.scene().FindObjectOfType<BannerView>();
  ASSERT_NE(bannerView, nullptr);
  frame();
  EXPECT_FALSE(bannerView->visible()) << "hidden until loaded";
  // Together with the frame above this makes 41 frames, about 0.68 s, which is past the 0.5 s
  // latency of both adverts.
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_TRUE(bannerView->visible());

  ad->Show();
  ASSERT_NE(engine.scene().FindObjectOfType<HouseAdvertView>(), nullptr);
  ASSERT_TRUE(engine.LoadSceneNow("Other"));
  auto* view = engine.scene().FindObjectOfType<HouseAdvertView>();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(engine.scene().FindObjectOfType<BannerView>(), nullptr);

  // Hardly any of the 3 s show time has passed, so the "closed" event must come from the button.
  // Two frames are allowed for the close to be handled and the view to be removed.
  ASSERT_TRUE(view->closeButton()->Click());
  frame();
  frame();
  EXPECT_EQ(log.names(), (std::vector<std::string>{"loaded", "closed"}));
  EXPECT_EQ(engine.scene().FindObjectOfType<HouseAdvertView>(), nullptr);

  banner->Destroy();
  frame();
  EXPECT_EQ(engine.scene().FindObjectOfType<BannerView>(), nullptr);
}

}  // namespace
