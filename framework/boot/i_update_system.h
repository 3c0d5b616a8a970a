#pragma once

#include "framework/boot/code_type.h"

namespace framework {

// A component system that runs in the registry's per-frame pass.
class IUpdateSystem : public virtual ICodeType {
 public:
  virtual void Update() = 0;
};

}  // namespace framework
