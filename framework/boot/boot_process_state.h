#pragma once
// The process-wide objects the start-up road leaves behind (the flow and its page, the module
// loader, the resource manager, the type registry, the event bus, the toolkit, the timers, the
// continuation queue), made fresh: for a second start in one process and for tests.

namespace framework {

class BootProcessState {
 public:
  BootProcessState() = delete;
  static void Reset();
};

}  // namespace framework
