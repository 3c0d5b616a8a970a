/*
 * Forwards each advert operation to the network that made the advert, which holds the rules for
 * state and epoch; that network must outlive its adverts.
 */
#include "platform/ads/advert.h"

#include "platform/ads/ad_network.h"

namespace platform {

Advert::Advert(AdNetwork& network, AdKind kind, std::string adUnitId)
    : network_(network), kind_(kind), adUnitId_(std::move(adUnitId)) {}

AdState Advert::state() const { return network_.StateOf(*this); }
uint64_t Advert::epoch() const { return network_.EpochOf(*this); }
void Advert::Load() { network_.StartLoad(*this); }
void Advert::Destroy() { network_.DestroyAdvert(*this); }

}  // namespace platform
