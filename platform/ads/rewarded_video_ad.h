#pragma once
// A rewarded video: a full-screen advert whose reward is granted when its video plays to the end.

#include <memory>

#include "platform/ads/ad_event_args.h"
#include "platform/ads/ad_failed_event_args.h"
#include "platform/ads/ad_reward.h"
#include "platform/ads/advert.h"
#include "platform/ads/sdk_event.h"

namespace platform {

class RewardedVideoAd final : public Advert {
 public:
  using Sender = std::shared_ptr<RewardedVideoAd>;

  // Any thread: loaded and not yet shown.
  bool IsReady() const;
  // Main thread. Opens the advert full-screen; a show request while not ready is ignored.
  void Show();

  SdkEvent<Sender, AdEventArgs> OnAdLoaded;
  SdkEvent<Sender, AdFailedEventArgs> OnAdFailedToLoad;
  SdkEvent<Sender, AdEventArgs> OnAdShown;
  SdkEvent<Sender, AdEventArgs> OnAdClicked;
  SdkEvent<Sender, AdEventArgs> OnAdClosed;
  SdkEvent<Sender, AdEventArgs> OnVideoStarted;
  SdkEvent<Sender, AdEventArgs> OnVideoCompleted;
  SdkEvent<Sender, AdReward> OnRewarded;
  // Closed before the video completed.
  SdkEvent<Sender, AdEventArgs> OnRewardFailed;

 private:
  friend class AdNetwork;
  RewardedVideoAd(AdNetwork& network, std::string adUnitId, AdReward reward)
      : Advert(network, AdKind::RewardedVideo, std::move(adUnitId)), reward_(std::move(reward)) {}

  Sender Self() { return std::static_pointer_cast<RewardedVideoAd>(shared_from_this()); }
  AdEventArgs Args() const { return {adUnitId()}; }
  void RaiseLoaded() override;
  void RaiseFailedToLoad(const AdError& error) override;
  void RaiseOpened() override;
  void RaiseClicked() override;
  void RaiseVideoCompleted() override;
  void RaiseClosed(bool rewardEarned) override;

  const AdReward reward_;
};

}  // namespace platform
