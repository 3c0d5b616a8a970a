/*
 * Resolves an entry point once at construction and then calls it with up to three arguments placed
 * in a reused member array.
 */
#include "framework/boot/hotfix/native_static_method.h"

#include <utility>

namespace framework {

// module_ is declared before entry_ and so is initialised first; the lookup must use the member,
// as the parameter has been moved from.
NativeStaticMethod::NativeStaticMethod(std::shared_ptr<NativeModule> module, std::string typeName,
                                       std::string methodName)
    : module_(std::move(module)), entry_(module_ ? module_->Find(typeName, methodName) : nullptr) {}

bool NativeStaticMethod::Run() { return Invoke(0); }

bool NativeStaticMethod::Run(const ObjectRef& a) {
  args_[0] = a;
  return Invoke(1);
}

bool NativeStaticMethod::Run(const ObjectRef& a, const ObjectRef& b) {
  args_[0] = a;
  args_[1] = b;
  return Invoke(2);
}

bool NativeStaticMethod::Run(const ObjectRef& a, const ObjectRef& b, const ObjectRef& c) {
  args_[0] = a;
  args_[1] = b;
  args_[2] = c;
  return Invoke(3);
}

bool NativeStaticMethod::Invoke(int count) {
  if (!entry_) return false;
  entry_(args_.data(), count);
  // Clears every slot so the array does not hold on to the arguments between runs.
  for (auto& arg : args_) arg = nullptr;
  return true;
}

}  // namespace framework
