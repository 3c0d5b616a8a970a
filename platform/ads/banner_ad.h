#pragma once
// A banner: shown by the network itself, at the position set before loading, once it has loaded.

#include <memory>

#include "platform/ads/ad_event_args.h"
#include "platform/ads/ad_failed_event_args.h"
#include "platform/ads/ad_position.h"
#include "platform/ads/advert.h"
#include "platform/ads/sdk_event.h"

namespace platform {

class BannerAd final : public Advert {
 public:
  using Sender = std::shared_ptr<BannerAd>;

  // Main thread; takes effect at the next load.
  void SetPosition(AdPosition position) { position_ = position; }
  AdPosition position() const { return position_; }

  SdkEvent<Sender, AdEventArgs> OnAdLoaded;
  SdkEvent<Sender, AdFailedEventArgs> OnAdFailedToLoad;
  SdkEvent<Sender, AdEventArgs> OnAdShown;
  SdkEvent<Sender, AdEventArgs> OnAdClicked;
  // The landing page opened by a click was closed.
  SdkEvent<Sender, AdEventArgs> OnAdClosed;

 private:
  friend class AdNetwork;
  BannerAd(AdNetwork& network, std::string adUnitId) : Advert(network, AdKind::Banner, std::move(adUnitId)) {}

  Sender Self() { return std::static_pointer_cast<BannerAd>(shared_from_this()); }
  AdEventArgs Args() const { return {adUnitId()}; }
  void RaiseLoaded() override;
  void RaiseFailedToLoad(const AdError& error) override;
  void RaiseClicked() override;

  AdPosition position_ = AdPosition::Bottom;
};

}  // namespace platform
