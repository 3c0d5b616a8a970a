#pragma once
// An interstitial: a full-screen advert shown between two screens of the game.

#include <memory>

#include "platform/ads/ad_event_args.h"
#include "platform/ads/ad_failed_event_args.h"
#include "platform/ads/advert.h"
#include "platform/ads/sdk_event.h"

namespace platform {

class InterstitialAd final : public Advert {
 public:
  using Sender = std::shared_ptr<InterstitialAd>;

  // Any thread: loaded and not yet shown.
  bool IsReady() const;
  // Main thread. Opens the advert full-screen; a show request while not ready is ignored.
  void Show();

  SdkEvent<Sender, AdEventArgs> OnAdLoaded;
  SdkEvent<Sender, AdFailedEventArgs> OnAdFailedToLoad;
  SdkEvent<Sender, AdEventArgs> OnAdClosed;

 private:
  friend class AdNetwork;
  InterstitialAd(AdNetwork& network, std::string adUnitId)
      : Advert(network, AdKind::Interstitial, std::move(adUnitId)) {}

  Sender Self() { return std::static_pointer_cast<InterstitialAd>(shared_from_this()); }
  AdEventArgs Args() const { return {adUnitId()}; }
  void RaiseLoaded() override { OnAdLoaded.Raise(Self(), Args()); }
  void RaiseFailedToLoad(const AdError& error) override { OnAdFailedToLoad.Raise(Self(), {adUnitId(), error}); }
  void RaiseClosed(bool) override { OnAdClosed.Raise(Self(), Args()); }
};

}  // namespace platform
