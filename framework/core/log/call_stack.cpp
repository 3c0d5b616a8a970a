/*
 * Captures the return addresses of the calling thread, turns them into symbol strings and
 * demangles the function name where a frame has one. Where execinfo.h is not available, Here
 * compiles to a stub that returns an empty string.
 */
#include "framework/core/log/call_stack.h"

#include <cxxabi.h>
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define ZEPH_HAVE_BACKTRACE 1
#endif

#include <cstdlib>
#include <memory>
#include <string_view>

namespace framework {

#ifndef ZEPH_HAVE_BACKTRACE
// A C library without backtrace() (WebAssembly): no frames to show.
std::string CallStack::Here(int) { return {}; }
#else
namespace {
constexpr int kMaxFrames = 32;

// "module(mangled+0x1f) [0x…]" with the mangled name made readable.
std::string Readable(std::string_view frame) {
  // The '+' is searched from the parenthesis on, so one in the module path is not taken for the
  // offset.
  const size_t open = frame.find('('), plus = frame.find('+', open == std::string_view::npos ? 0 : open);
  // "module(+0x1f)" has no name between '(' and '+', so it is returned unchanged.
  if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) return std::string(frame);
  const std::string mangled(frame.substr(open + 1, plus - open - 1));
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !name) return std::string(frame);
  return std::string(frame.substr(0, open + 1)) + name.get() + std::string(frame.substr(plus));
}
}  // namespace

std::string CallStack::Here(int skip) {
  // One slot more than the limit, because frame 0 is dropped below.
  void* frames[kMaxFrames + 1];
  const int n = backtrace(frames, kMaxFrames + 1);
  // One block holds the array and its strings, so a single free releases all; on failure it is
  // null and the loop does not run.
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
  std::string text;
  // Frame 0 is this function.
  for (int i = 1 + skip; i < n && symbols; ++i) {
    if (!text.empty()) text += '\n';
    text += "   at ";
    text += Readable(symbols.get()[i]);
  }
  return text;
}
#endif

}  // namespace framework
