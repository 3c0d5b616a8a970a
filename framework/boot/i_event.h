#pragma once

#include "framework/boot/code_type.h"

namespace framework {

// An event handler of the type registry.
class IEvent : public virtual ICodeType {
 public:
  virtual void Run() = 0;
};

}  // namespace framework
