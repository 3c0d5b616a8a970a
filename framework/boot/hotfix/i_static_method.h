#pragma once

#include "framework/core/object_ref.h"

namespace framework {

// A bound static method of the game-logic module. Each Run answers true when the method ran to
// its end; a failure (an error raised in the module, a stop by its budgets) has been logged.
class IStaticMethod {
 public:
  virtual ~IStaticMethod() = default;
  virtual bool Run() = 0;
  virtual bool Run(const ObjectRef& a) = 0;
  virtual bool Run(const ObjectRef& a, const ObjectRef& b) = 0;
  virtual bool Run(const ObjectRef& a, const ObjectRef& b, const ObjectRef& c) = 0;
};

}  // namespace framework
