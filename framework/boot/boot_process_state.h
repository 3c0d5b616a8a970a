#pragma once
// The process-wide objects the start-up road leaves behind (the flow and its page, the module
// loader, the resource manager, the event bus, the toolkit, the timers, the continuation queue),
// made fresh: for a second start in one process and for tests. Each registers its own reset with
// engine::ProcessState where it is defined; this runs them all.

namespace framework {

class BootProcessState {
 public:
  BootProcessState() = delete;
  static void Reset();
};

}  // namespace framework
