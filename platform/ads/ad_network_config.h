#pragma once
// The behaviour of the local advertising network. Every value may be changed between runs; a
// change applies to loads and shows that start afterwards.

#include <cstdint>
#include <string>

namespace platform {

struct AdNetworkConfig {
  // Seconds from a load request to its loaded or failed-to-load event.
  double loadLatencySeconds = 0.5;
  // Share, in [0, 1], of requests that the network cannot serve at all (failure "network-error").
  double failureRate = 0.0;
  // Share, in [0, 1], of the remaining requests that find an advert; the others fail with "no-fill".
  double fillRate = 1.0;
  // Seconds a shown full-screen advert stays up before it closes itself; 0: until its close
  // button is pressed.
  double showSeconds = 3.0;
  // Length of the rewarded video; closed earlier, the reward is not granted.
  double videoSeconds = 2.0;
  std::string rewardType = "coins";
  int rewardAmount = 1;
  // False: latencies run in real time. True: time moves only through AdNetwork::AdvanceTime, so
  // that a headless run at fixed frames sees every event at the same frame on every run.
  bool steppedClock = false;
  // Seeds the draws of failure and fill.
  uint64_t seed = 1;
  // Prints the network's own log lines to the console.
  bool log = false;
};

}  // namespace platform
