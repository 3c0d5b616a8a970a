#pragma once
// The arguments of an advert event that carries nothing but its origin.

#include <string>

namespace platform {

struct AdEventArgs {
  std::string adUnitId;
};

}  // namespace platform
