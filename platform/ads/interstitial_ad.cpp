/*
 * Answers readiness from the network's state and leaves showing to the network.
 */
#include "platform/ads/interstitial_ad.h"

#include "platform/ads/ad_network.h"

namespace platform {

bool InterstitialAd::IsReady() const { return state() == AdState::Loaded; }
void InterstitialAd::Show() { network().ShowAdvert(*this); }

}  // namespace platform
