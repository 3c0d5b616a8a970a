#pragma once
// FrameworkStart: the framework module's placeholder event handler, so that the registry always
// holds one. It is never run; running it is a programming error.

#include "framework/boot/i_event.h"

namespace framework {

class FrameworkStart : public IEvent {
 public:
  // Throws std::logic_error (not implemented).
  void Run() override;

  // Declares it (and the framework module's other marked classes) in the framework module.
  static void DeclareFrameworkTypes();
};

}  // namespace framework
