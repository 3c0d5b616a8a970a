/*
 * Turns the network's callbacks into the rewarded video's public events, some of them into two
 * events in a fixed order.
 */
#include "platform/ads/rewarded_video_ad.h"

#include "platform/ads/ad_network.h"

namespace platform {

bool RewardedVideoAd::IsReady() const { return state() == AdState::Loaded; }
void RewardedVideoAd::Show() { network().ShowAdvert(*this); }

void RewardedVideoAd::RaiseLoaded() { OnAdLoaded.Raise(Self(), Args()); }
void RewardedVideoAd::RaiseFailedToLoad(const AdError& error) { OnAdFailedToLoad.Raise(Self(), {adUnitId(), error}); }

void RewardedVideoAd::RaiseOpened() {
  const Sender self = Self();
  OnAdShown.Raise(self, Args());
  OnVideoStarted.Raise(self, Args());
}

void RewardedVideoAd::RaiseClicked() { OnAdClicked.Raise(Self(), Args()); }

void RewardedVideoAd::RaiseVideoCompleted() {
  // Holding self keeps the advert alive through both raises, even if a handler drops the last
  // other reference.
  const Sender self = Self();
  OnVideoCompleted.Raise(self, Args());
  OnRewarded.Raise(self, reward_);
}

void RewardedVideoAd::RaiseClosed(bool rewardEarned) {
  const Sender self = Self();
  // The failure comes before the close, so a handler of OnAdClosed already knows the outcome.
  if (!rewardEarned) OnRewardFailed.Raise(self, Args());
  OnAdClosed.Raise(self, Args());
}

}  // namespace platform
