#pragma once
// A static method of a native module, found by name. A native entry point declares no parameter
// count, so Run passes the arguments it is given.

#include <array>
#include <memory>
#include <string>

#include "framework/boot/hotfix/i_static_method.h"
#include "framework/boot/hotfix/native_module.h"

namespace framework {

class NativeStaticMethod final : public IStaticMethod {
 public:
  NativeStaticMethod(std::shared_ptr<NativeModule> module, std::string typeName, std::string methodName);

  bool bound() const { return entry_ != nullptr; }

  bool Run() override;
  bool Run(const ObjectRef& a) override;
  bool Run(const ObjectRef& a, const ObjectRef& b) override;
  bool Run(const ObjectRef& a, const ObjectRef& b, const ObjectRef& c) override;

 private:
  bool Invoke(int count);

  std::shared_ptr<NativeModule> module_;
  NativeModule::Entry entry_ = nullptr;
  std::array<ObjectRef, 3> args_;
};

}  // namespace framework
