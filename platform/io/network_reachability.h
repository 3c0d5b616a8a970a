#pragma once
// The network state the start-up road asks about. Set by the app from the settings file's
// "network.reachability" ("none" | "carrier" | "local", default "local") and from --offline.

#include <optional>
#include <string_view>

namespace platform {

enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

NetworkReachability CurrentReachability();
void SetReachability(NetworkReachability reachability);
// "NotReachable", "ReachableViaCarrierDataNetwork", "ReachableViaLocalAreaNetwork".
const char* ReachabilityName(NetworkReachability reachability);
// The setting's words "none", "carrier", "local"; nothing for any other text.
std::optional<NetworkReachability> ParseReachabilitySetting(std::string_view word);

}  // namespace platform
