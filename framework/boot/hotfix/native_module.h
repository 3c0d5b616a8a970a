#pragma once
// A native game-logic module: a shared library loaded from its bytes in memory (an anonymous
// memory file, so no copy is kept on disk). Its entry points are `extern "C"` functions named
// after type and method with '.' as '_' ("ETHotfix.HotfixInit" / "Start" is
// ETHotfix_HotfixInit_Start) of the form NativeModule::Entry. It may export
// `const char* const* zeph_module_types()`, a list of its type names ending in nullptr.
// For development only: the library runs with the process's full rights.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/object_ref.h"

namespace framework {

class NativeModule {
 public:
  using Entry = void (*)(const ObjectRef* args, int count);

  // None, with the reason in *error, when the bytes are not a loadable library.
  static std::unique_ptr<NativeModule> Load(std::string_view image, std::string* error = nullptr);
  ~NativeModule();
  NativeModule(const NativeModule&) = delete;
  NativeModule& operator=(const NativeModule&) = delete;

  // The entry point of typeName.methodName; nullptr when absent.
  Entry Find(std::string_view typeName, std::string_view methodName) const;
  std::vector<std::string> TypeNames() const;

  static std::string SymbolName(std::string_view typeName, std::string_view methodName);

 private:
  explicit NativeModule(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace framework
