#pragma once
// The arguments of a failed-to-load event.

#include <string>

#include "platform/ads/ad_error.h"

namespace platform {

struct AdFailedEventArgs {
  std::string adUnitId;
  AdError error;
};

}  // namespace platform
