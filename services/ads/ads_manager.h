#pragma once
// The game's single point of contact with the advertising SDK: starts it once per process, keeps
// one banner, one rewarded video and one interstitial, reloads them as they close (and the
// interstitial after a failed load), reports advert events to analytics, and passes the
// rewarded-video and interstitial-closed events on to subscribers.
//
// Main thread only. The SDK raises its events on its own thread; every handler hands its actions
// to the main-thread queue, so subscribers are always called on the main thread, during a drain.
//
// A process-wide object reached through Inst(), created on first use from the options last
// installed; tests install fresh options (and with them a fresh manager) through Install().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_event_args.h"
#include "platform/ads/ad_failed_event_args.h"
#include "platform/ads/ad_reward.h"
#include "platform/ads/banner_ad.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ads/rewarded_video_ad.h"
#include "services/ads/ads_settings.h"
#include "services/ads/notification.h"

namespace platform {
class AdNetwork;
class MainThreadQueue;
}  // namespace platform

namespace services {

class AdsManager {
 public:
  using RewardedSender = std::shared_ptr<platform::RewardedVideoAd>;

  struct Options {
    AdsSettings settings = AdsSettings::Defaults();
    platform::AdNetwork* network = nullptr;      // null: platform::AdNetwork::Instance()
    platform::MainThreadQueue* queue = nullptr;  // null: platform::MainThreadQueue::Instance()
  };

  static AdsManager& Inst();
  // Once per frame on the main thread, with the frame's time: a retry that has come due runs.
  // Does nothing before the manager exists.
  static void AdvanceAll(double seconds);
  // Drops the current manager (its adverts are destroyed); the next Inst() makes a fresh one with
  // `options`.
  static void Install(Options options);
  static void Reset() { Install({}); }

  explicit AdsManager(Options options);
  // Destroys the three adverts; events still in flight for them are dropped.
  ~AdsManager();
  AdsManager(const AdsManager&) = delete;
  AdsManager& operator=(const AdsManager&) = delete;

  // Starts the SDK and requests the adverts, once per process.
  void StartSdk();
  void AdsInit();
  // Each creates a new advert of its kind and loads it; the advert it replaces is not destroyed.
  void RequestBanner();
  void RequestRewarded();
  void RequestInterstitial();
  // Loads the current interstitial again (also a destroyed one).
  void LoadInterstitial();
  // A failed interstitial load is retried after a wait that doubles with each failure in a row,
  // from the first to the longest; a load that succeeds starts again from the first.
  static constexpr double kFirstRetrySeconds = 1.0;
  static constexpr double kLongestRetrySeconds = 60.0;
  void Advance(double seconds);
  bool IsCanShowInterstitial() const;
  void ShowInterstitial();
  bool IsCanShowRewardView() const;
  void ShowRewardView();
  void BannerDestroy();
  void RewardViewDestroy();
  void DestroyInterstitial();

  bool isInitSDK() const { return isInitSDK_; }
  const std::shared_ptr<platform::BannerAd>& bannerAd() const { return bannerAd_; }
  const std::shared_ptr<platform::RewardedVideoAd>& rewardedVideoAd() const { return rewardedVideoAd_; }
  const std::shared_ptr<platform::InterstitialAd>& interstitial() const { return interstitial_; }
  const AdsSettings& settings() const { return settings_; }

  // Interstitials put on screen, and interstitial loads that failed, since creation.
  uint64_t interstitialsShown() const { return interstitialsShown_; }
  uint64_t interstitialsFailed() const { return interstitialsFailed_; }
  // The wait before the pending retry, or 0 when none is pending.
  double retryDelay() const { return retryIn_ >= 0.0 ? retryDelay_ : 0.0; }

  Notification<RewardedSender, platform::AdEventArgs> OnHandleRewardedAdLoaded;
  Notification<RewardedSender, platform::AdFailedEventArgs> OnHandleRewardedAdFailedToLoad;
  Notification<RewardedSender, platform::AdEventArgs> OnHandleRewardedAdOpening;
  Notification<RewardedSender, platform::AdEventArgs> OnHandleRewardedAdClicked;
  Notification<RewardedSender, platform::AdEventArgs> OnHandleHandleRewardedAdClosed;
  Notification<RewardedSender, platform::AdEventArgs> OnHandleOnVideoStarted;
  Notification<RewardedSender, platform::AdEventArgs> OnHandleOnVideoCompleted;
  Notification<RewardedSender, platform::AdReward> OnHandleOnRewarded;
  Notification<RewardedSender, platform::AdEventArgs> OnHandleOnRewardedFailed;
  Notification<> OnInterHandleOnAdClosed;

 private:
  using BannerSender = std::shared_ptr<platform::BannerAd>;
  using InterSender = std::shared_ptr<platform::InterstitialAd>;

  // Subscribes `handler` to an SDK event so that it runs on the main thread, and only while this
  // manager lives.
  template <class Sender, class Args>
  void Bind(platform::SdkEvent<Sender, Args>& event, void (AdsManager::*handler)(const Sender&, const Args&));
  const std::string& Pick(const std::vector<std::string>& units) const;
  void SendIpuEvents(const char* eventId, const char* impressionId);

  void HandleOnAdLoaded(const BannerSender&, const platform::AdEventArgs&);
  void HandleOnAdFailedToLoad(const BannerSender&, const platform::AdFailedEventArgs& args);
  void HandleOnAdShown(const BannerSender&, const platform::AdEventArgs&);
  void HandleOnAdClicked(const BannerSender&, const platform::AdEventArgs&);
  void HandleOnAdClosed(const BannerSender&, const platform::AdEventArgs&);

  void HandleRewardedAdLoaded(const RewardedSender& sender, const platform::AdEventArgs& args);
  void HandleRewardedAdFailedToLoad(const RewardedSender& sender, const platform::AdFailedEventArgs& args);
  void HandleRewardedAdOpening(const RewardedSender& sender, const platform::AdEventArgs& args);
  void HandleRewardedAdClicked(const RewardedSender& sender, const platform::AdEventArgs& args);
  void HandleRewardedAdClosed(const RewardedSender& sender, const platform::AdEventArgs& args);
  void HandleOnVideoStarted(const RewardedSender& sender, const platform::AdEventArgs& args);
  void HandleOnVideoCompleted(const RewardedSender& sender, const platform::AdEventArgs& args);
  void HandleOnRewarded(const RewardedSender& sender, const platform::AdReward& reward);
  void HandleOnRewardedFailed(const RewardedSender& sender, const platform::AdEventArgs& args);

  void InterHandleOnAdLoaded(const InterSender&, const platform::AdEventArgs&);
  void InterHandleOnAdFailedToLoad(const InterSender& sender, const platform::AdFailedEventArgs& args);
  void InterHandleOnAdClosed(const InterSender&, const platform::AdEventArgs&);

  AdsSettings settings_;
  platform::AdNetwork& network_;
  platform::MainThreadQueue& queue_;
  // Read on the main thread only; cleared when the manager goes, so that actions still queued for
  // it are dropped.
  std::shared_ptr<AdsManager*> self_;

  bool isInitSDK_ = false;
  std::shared_ptr<platform::BannerAd> bannerAd_;
  std::shared_ptr<platform::RewardedVideoAd> rewardedVideoAd_;
  std::shared_ptr<platform::InterstitialAd> interstitial_;
  uint64_t interstitialsShown_ = 0;
  uint64_t interstitialsFailed_ = 0;
  std::weak_ptr<platform::InterstitialAd> retryAdvert_;
  double retryDelay_ = 0.0;  // the last wait; 0 after a load that succeeded
  double retryIn_ = -1.0;    // time left before the retry; below 0: none pending
};

}  // namespace services
