/*
 * Looks up one module function at construction and calls it on demand. The Run overloads fill the
 * argument slots and tell Invoke how many they set; Invoke pushes as many values as the function
 * was bound with, makes the call and empties the slots.
 */
#include "framework/boot/hotfix/il_static_method.h"

#include <algorithm>
#include <utility>

#include <lua.hpp>

#include "framework/boot/hotfix/module_value_bridge.h"

namespace framework {

ILStaticMethod::ILStaticMethod(std::shared_ptr<platform::LuaDomain> domain, std::string typeName,
                               std::string methodName, int paramCount)
    : domain_(std::move(domain)), paramCount_(paramCount) {
  if (domain_) method_ = domain_->FindStaticMethod(typeName, methodName, paramCount, &why_);
  else why_ = "no interpreter domain";
}

bool ILStaticMethod::Run() { return Invoke(0); }

bool ILStaticMethod::Run(const ObjectRef& a) {
  args_[0] = a;
  return Invoke(1);
}

bool ILStaticMethod::Run(const ObjectRef& a, const ObjectRef& b) {
  args_[0] = a;
  args_[1] = b;
  return Invoke(2);
}

bool ILStaticMethod::Run(const ObjectRef& a, const ObjectRef& b, const ObjectRef& c) {
  args_[0] = a;
  args_[1] = b;
  args_[2] = c;
  return Invoke(3);
}

bool ILStaticMethod::Invoke(int given) {
  if (!method_ || !method_->alive()) return false;
  bool ok;
  if (paramCount_ == 0) {
    ok = domain_->Call(*method_);
  } else {
    ok = domain_->Call(*method_, [&](lua_State* L) {
      // With paramCount_ 2, Run(a) pushes a and nil, while Run(a, b, c) pushes a and b and drops
      // c.
      for (int i = 0; i < paramCount_; ++i) {
        if (i < given) ModuleValueBridge::Push(L, args_[static_cast<size_t>(i)]);
        else lua_pushnil(L);
      }
      return paramCount_;
    });
  }
  // The slots are members, so values left in them would be held until a later Run.
  for (auto& arg : args_) arg = nullptr;
  return ok;
}

}  // namespace framework
