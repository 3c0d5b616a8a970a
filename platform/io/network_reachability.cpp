/*
 * Keeps one process-wide reachability value and converts it to a name or from a setting's word. It
 * starts as the local area network until SetReachability replaces it.
 */
#include "platform/io/network_reachability.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<NetworkReachability> gReachability{NetworkReachability::ReachableViaLocalAreaNetwork};

}  // namespace

// Relaxed order makes the value itself safe to share between threads but orders no other memory,
// so it cannot announce other data.
NetworkReachability CurrentReachability() { return gReachability.load(std::memory_order_relaxed); }

void SetReachability(NetworkReachability reachability) { gReachability.store(reachability, std::memory_order_relaxed); }

const char* ReachabilityName(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "NotReachable";
}

// The match is exact: "None" or an empty word gives nothing, which leaves the fallback to the
// caller.
std::optional<NetworkReachability> ParseReachabilitySetting(std::string_view word) {
  if (word == "none") return NetworkReachability::NotReachable;
  if (word == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
  if (word == "local") return NetworkReachability::ReachableViaLocalAreaNetwork;
  return std::nullopt;
}

}  // namespace platform
