#pragma once
// LuaDomain: one sandboxed interpreter domain that runs the game-logic module.
//
// The sandbox: text chunks only (a precompiled chunk is refused); the libraries base, string,
// table, math, utf8 and coroutine, without load, loadfile, dofile, string.dump, warn, and with a
// collectgarbage that answers only "collect", "count", "step" and "isrunning"; no io, os, package,
// debug or require. The host's tables live under the global `framework`, whose tables (and the
// tables inside them) are read-only proxies: writing to one, or asking for its metatable, fails.
// Every call from the host runs under the instruction budget and the memory cap of LuaLimits; a
// call that exceeds either is stopped with an error naming the budget, and every later instruction
// of that call fails too, so a module cannot catch its way past the stop.
//
// Types of the module: the image is one chunk that returns a table; a type "A.B" is the table
// reached as returned.A.B, and its static methods are the function fields of that table (called
// with `.`, so a parameter count does not include a self).
//
// Errors are never thrown at the host and never unwind host frames: every call from the host is
// protected, and a failure is reported (message and Lua stack trace) through the error sink and as
// a false result. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/lua_function.h"
#include "platform/script/lua_limits.h"

struct lua_State;

namespace platform {

struct LuaDomainCore;

class LuaDomain {
 public:
  // A function the module can call. It reads its arguments from L with non-raising calls (raw
  // access, type checks; LuaArgs), pushes its results and answers how many. It reports a fault
  // by throwing (LuaHostError): the error is raised in the module after the host frames unwound.
  using HostFunction = std::function<int(lua_State* L)>;
  using ErrorSink = std::function<void(std::string_view message)>;

  explicit LuaDomain(LuaLimits limits = {});
  ~LuaDomain();
  LuaDomain(const LuaDomain&) = delete;
  LuaDomain& operator=(const LuaDomain&) = delete;

  // Where failures go (message with its stack trace); by default the console's error channel.
  void SetErrorSink(ErrorSink sink);

  // Installs framework.<name> as a read-only copy of the table that pushTable pushes (tables inside
  // it are read-only too). A later binding of the same name replaces the earlier one. False, with
  // the fault reported, when nothing or no table was pushed.
  bool AddBinding(std::string name, std::function<void(lua_State*)> pushTable);
  // Sets (or, for an empty function, removes) a global function of the module, e.g. print.
  void SetGlobalFunction(std::string_view name, HostFunction fn);

  // Loads the module image as a text chunk named chunkName and runs it under the budgets; it must
  // return the table of the module's types. False, with the fault reported and in *error, otherwise.
  bool LoadImage(std::string_view image, std::string_view chunkName = "module", std::string* error = nullptr);
  bool loaded() const;

  // The static method typeName.methodName taking paramCount parameters (a variadic function takes
  // any count of at least its fixed ones). None, with the reason in *error, when absent.
  std::optional<LuaFunction> FindStaticMethod(std::string_view typeName, std::string_view methodName, int paramCount,
                                              std::string* error = nullptr) const;
  // Dotted names of the module's types (tables with at least one function field), sorted.
  std::vector<std::string> TypeNames() const;

  // Calls fn with no arguments and no results. The cheap form, for per-frame hooks.
  bool Call(const LuaFunction& fn);
  // Calls fn with the arguments pushArgs pushes (it answers their count); readResults (when given)
  // sees the nresults results at stack indexes base .. base + nresults - 1.
  bool Call(const LuaFunction& fn, const std::function<int(lua_State*)>& pushArgs, int nresults = 0,
            const std::function<void(lua_State*, int base)>& readResults = {}, std::string* error = nullptr);

  // Holds the value at `index` of L (a thread of this domain) for the host.
  LuaFunction Hold(lua_State* L, int index);
  // Pushes a host function onto L.
  static void PushHostFunction(lua_State* L, HostFunction fn);
  // The domain that owns L, a thread of a domain's state.
  static LuaDomain* Of(lua_State* L);

  // The Lua stack trace of the module code running now ("stack traceback:" alone when none runs).
  std::string StackTrace() const;
  // The state, for pushing and reading values in bindings; not for running code (use Call).
  lua_State* state() const;
  const LuaLimits& limits() const;
  // Bytes the domain holds now.
  uint64_t memoryInUse() const;

 private:
  bool Fail(std::string message, std::string* error) const;

  std::shared_ptr<LuaDomainCore> core_;
};

}  // namespace platform
