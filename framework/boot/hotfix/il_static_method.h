#pragma once
// A static method of the module in the interpreter domain, found by type name, method name and
// parameter count. The arguments are converted by ModuleValueBridge; a Run with more arguments
// than the method takes passes only the first ones, missing ones are nil.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "framework/boot/hotfix/i_static_method.h"
#include "platform/script/lua_domain.h"
#include "platform/script/lua_function.h"

namespace framework {

class ILStaticMethod final : public IStaticMethod {
 public:
  ILStaticMethod(std::shared_ptr<platform::LuaDomain> domain, std::string typeName, std::string methodName,
                 int paramCount);

  // False when the domain has no such method; why() says what is missing.
  bool bound() const { return method_.has_value(); }
  const std::string& why() const { return why_; }

  bool Run() override;
  bool Run(const ObjectRef& a) override;
  bool Run(const ObjectRef& a, const ObjectRef& b) override;
  bool Run(const ObjectRef& a, const ObjectRef& b, const ObjectRef& c) override;

 private:
  bool Invoke(int given);

  std::shared_ptr<platform::LuaDomain> domain_;
  std::optional<platform::LuaFunction> method_;
  int paramCount_ = 0;
  std::array<ObjectRef, 3> args_;
  std::string why_;
};

}  // namespace framework
