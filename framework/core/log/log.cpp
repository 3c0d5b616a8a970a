#include "framework/core/log/log.h"

#include "framework/core/log/call_stack.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace framework {

namespace {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

void Describe(const std::exception& exception, std::string& out) {
  out += TypeName(typeid(exception));
  out += ": ";
  out += exception.what();
  try {
    std::rethrow_if_nested(exception);
  } catch (const std::exception& inner) {
    out += " ---> ";
    Describe(inner, out);
  } catch (...) {
    out += " ---> (unknown exception)";
  }
}

}  // namespace

// A C++ exception carries no stack of its own, so the stack written is the one of this call: the
// handler that caught and logged it, which with the exception's type and message locates the fault.
void Log::Error(const std::exception& exception) {
  LoggerQ::Error(DescribeException(exception) + "\n" + CallStack::Here(1));
}

std::string Log::DescribeException(const std::exception& exception) {
  std::string text;
  Describe(exception, text);
  return text;
}

}  // namespace framework
