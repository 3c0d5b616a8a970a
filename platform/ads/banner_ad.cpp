#include "platform/ads/banner_ad.h"

namespace platform {

void BannerAd::RaiseLoaded() {
  const Sender self = Self();
  OnAdLoaded.Raise(self, Args());
  // A loaded banner is on screen at once.
  OnAdShown.Raise(self, Args());
}

void BannerAd::RaiseFailedToLoad(const AdError& error) { OnAdFailedToLoad.Raise(Self(), {adUnitId(), error}); }

void BannerAd::RaiseClicked() {
  const Sender self = Self();
  OnAdClicked.Raise(self, Args());
  // The stand-in has no landing page: it is closed as soon as it opens.
  OnAdClosed.Raise(self, Args());
}

}  // namespace platform
