#pragma once
// The opponent's rule constants: its reach, its reaction delays, its walk back after a return and
// its swing at a ball out of reach. Scene values, the same in every match unless a tuning names them.

namespace game {

struct OpponentRules {
  float reach = 1.5f;               // sideways reach: a ball this far or nearer is returned
  float startReactionMax = 0.5f;    // reaction delay at scene start: uniform in [0, this]
  float standReactionMin = 0.1f;    // reaction delay when standing still ...
  float standReactionMax = 0.4f;    // ... uniform in [min, max]
  float turnReactionMin = 0.2f;     // reaction delay on a change of direction ...
  float turnReactionMax = 0.4f;     // ... uniform in [min, max]
  int walkBackTenths = 7;           // chances in 10 that a return sends it walking back to its start
  float walkBackSpeed = 0.25f;      // its speed meanwhile, as a share of its full speed
  int missSwingChance = 2;          // one chance in this of a swing at a ball out of reach
};

}  // namespace game
