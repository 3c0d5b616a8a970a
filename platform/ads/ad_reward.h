#pragma once
// The reward item of a rewarded video: what the user earned by watching it to the end.

#include <string>

namespace platform {

struct AdReward {
  std::string type;
  int amount = 0;
};

}  // namespace platform
