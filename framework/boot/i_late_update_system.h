#pragma once

#include "framework/boot/code_type.h"

namespace framework {

// A component system that runs in the registry's late pass.
class ILateUpdateSystem : public virtual ICodeType {
 public:
  virtual void LateUpdate() = 0;
};

}  // namespace framework
