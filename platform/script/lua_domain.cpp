/*
 * Runs module code in a Lua state and meters what it spends. The constructor ties the state to a
 * LuaDomainCore, which the allocator, the count hook and CallHostFunction recover from the bare
 * callback arguments. LoadImage compiles and runs the chunk and keeps the table it returns;
 * FindStaticMethod looks functions up in it and hands out handles for Call. Call and
 * CallHostFunction switch hostRunning and current at each crossing between module and host, and
 * the allocator reads hostRunning to decide whether the cap applies. A limit that is hit becomes a
 * flag in the core, which the outermost Call turns into one reported failure.
 */
#include "platform/script/lua_domain.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <utility>

#include <lua.hpp>

#include "engine/core/console.h"
#include "platform/script/lua_args.h"
#include "platform/script/lua_domain_core.h"
#include "platform/script/lua_read_only_table.h"
#include "platform/script/lua_sandbox.h"

namespace platform {

namespace {

constexpr const char* kHostFunctionMeta = "zeph.host_function";

// Lua's allocator callback, which also keeps bytesInUse. For a new block ptr is null and osize
// carries a type tag instead of a size, so the old size must then count as 0.
void* Allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* core = static_cast<LuaDomainCore*>(ud);
  const uint64_t old = ptr ? osize : 0;
  if (nsize == 0) {
    std::free(ptr);
    core->bytesInUse -= old;
    return nullptr;
  }
  // Shrinking never fails (Lua relies on it); growing fails past the cap while module code runs.
  if (nsize > old && !core->hostRunning && core->bytesInUse - old + nsize > core->limits.memoryLimitBytes) {
    core->memoryCapHit = true;
    return nullptr;
  }
  void* grown = std::realloc(ptr, nsize);
  if (grown == nullptr) return nullptr;
  // Updated only after realloc succeeds, because on failure the old block is still held. With 1000
  // bytes in use, growing a block from 100 to 300 gives 1200.
  core->bytesInUse = core->bytesInUse - old + nsize;
  return grown;
}

// Counts instructions; once a budget is spent, fails at every instruction of the call.
void CountHook(lua_State* L, lua_Debug*) {
  LuaDomainCore* core = LuaDomainCore::Of(L);
  // With a step of 1000 and the default budget of 10,000,000, a sum equal to the budget still
  // passes and the firing at 10,001,000 stops the call.
  core->instructions += static_cast<uint64_t>(lua_gethookcount(L));
  if (core->instructions > core->limits.instructionBudget) core->instructionBudgetHit = true;
  if (core->instructionBudgetHit || core->memoryCapHit) {
    if (lua_gethookcount(L) != 1) lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    // luaL_error does not return: nothing with a destructor may be alive in this frame when it runs.
    char message[256];
    {
      const std::string text = core->StopMessage();
      std::snprintf(message, sizeof message, "%s", text.c_str());
    }
    luaL_error(L, "%s", message);
    return;
  }
  // The hook is set per thread, so a coroutine left at a count of 1 by a stopped call still has it
  // when a later call resumes it. Its first firing then restores the normal step.
  if (lua_gethookcount(L) != LuaDomainCore::kHookStep) lua_sethook(L, CountHook, LUA_MASKCOUNT, LuaDomainCore::kHookStep);
}

// Message handler of every protected call: the message followed by the Lua stack trace.
int TraceHandler(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (message == nullptr) {
    // An error object that is not a string is described by its __tostring, or failing that by its
    // type name, so that the trace has a message to follow.
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
      message = lua_tostring(L, -1);
    } else {
      message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
  }
  // Level 1 leaves this handler itself out of the trace.
  luaL_traceback(L, L, message, 1);
  return 1;
}

// Runs the std::function held in the closure's userdata and turns a C++ exception into a Lua
// error. luaL_error leaves by a jump, so the text is first copied into a plain buffer and the
// exception is fully handled before the error is raised. The old hostRunning and current are put
// back on both paths, which keeps nested host and module calls correct.
int CallHostFunction(lua_State* L) {
  auto* fn = static_cast<LuaDomain::HostFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
  LuaDomainCore* core = LuaDomainCore::Of(L);
  char message[512];
  bool failed = false;
  int results = 0;
  {
    const bool savedHost = core->hostRunning;
    lua_State* savedCurrent = core->current;
    core->hostRunning = true;
    core->current = L;
    try {
      results = (*fn)(L);
    } catch (const std::exception& e) {
      // Longer texts are cut to 511 bytes; strncpy writes no terminator when it fills the space,
      // hence the next line.
      std::strncpy(message, e.what(), sizeof message - 1);
      message[sizeof message - 1] = '\0';
      failed = true;
    } catch (...) {
      std::strcpy(message, "host function failed");
      failed = true;
    }
    core->hostRunning = savedHost;
    core->current = savedCurrent;
  }
  // Only trivially destructible values live in this frame from here on.
  if (failed) return luaL_error(L, "%s", message);
  return results;
}

int DestroyHostFunction(lua_State* L) {
  auto* fn = static_cast<LuaDomain::HostFunction*>(luaL_checkudata(L, 1, kHostFunctionMeta));
  // Only the object is destroyed here; its memory is a Lua userdata block that the collector
  // frees.
  fn->~function();
  return 0;
}

void ConsolePrint(lua_State* L) { engine::Console::Log(LuaArgs::Joined(L, 1)); }

bool IsIdentifier(std::string_view s) {
  // "Player_2" passes, while "2D" and the empty string fail. The casts matter because the ctype
  // functions are undefined for negative char values.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Walks nested tables depth first and adds the dotted path of each one that holds a function
// directly. The seen set ends cycles and lists a shared table only under the first path that
// reaches it. The root is depth 0, so paths have at most 8 parts.
void CollectTypes(lua_State* L, int table, const std::string& path, std::set<const void*>& seen,
                  std::vector<std::string>& out, int depth) {
  table = lua_absindex(L, table);
  if (depth > 8 || !seen.insert(lua_topointer(L, table)).second) return;
  bool hasFunction = false;
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    if (lua_type(L, -1) == LUA_TFUNCTION) hasFunction = true;
    // The key type is tested before lua_tolstring because that call converts a number key in
    // place, which would break the next lua_next.
    if (lua_type(L, -1) == LUA_TTABLE && lua_type(L, -2) == LUA_TSTRING) {
      size_t len = 0;
      const char* key = lua_tolstring(L, -2, &len);
      std::string_view name(key, len);
      if (IsIdentifier(name)) CollectTypes(L, -1, path.empty() ? std::string(name) : path + "." + std::string(name), seen, out, depth + 1);
    }
    lua_pop(L, 1);
  }
  // The root has an empty path, so functions directly in the returned table do not make it a type.
  if (hasFunction && !path.empty()) out.push_back(path);
}

}  // namespace

// The core pointer sits in the extra space in front of each Lua thread. Lua copies the main
// thread's extra space into new coroutines, so this works for them too.
LuaDomainCore* LuaDomainCore::Of(lua_State* L) { return *static_cast<LuaDomainCore**>(lua_getextraspace(L)); }

std::string LuaDomainCore::StopMessage() const {
  // The memory limit is named first when both flags are set.
  if (memoryCapHit) {
    return "module stopped: memory limit of " + std::to_string(limits.memoryLimitBytes) +
           " bytes exceeded (module.memoryLimitBytes)";
  }
  if (instructionBudgetHit) {
    return "module stopped: instruction budget of " + std::to_string(limits.instructionBudget) +
           " instructions per call exceeded (module.instructionBudget)";
  }
  return {};
}

// The order matters: the core and its limits must exist before lua_newstate starts allocating, and
// the extra space must be filled before a hook or host function can run. The host function
// metatable has to be registered before print is set, and print comes after LuaSandbox::Open,
// which clears that global.
LuaDomain::LuaDomain(LuaLimits limits) : core_(std::make_shared<LuaDomainCore>()) {
  core_->owner = this;
  core_->limits = limits;
  core_->errorSink = [](std::string_view message) { engine::Console::Error(message); };
  lua_State* L = lua_newstate(Allocate, core_.get());
  if (L == nullptr) throw std::bad_alloc();
  core_->L = L;
  *static_cast<LuaDomainCore**>(lua_getextraspace(L)) = core_.get();
  LuaSandbox::Open(L);

  luaL_newmetatable(L, kHostFunctionMeta);
  lua_pushcfunction(L, DestroyHostFunction);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);

  // The real table stays in the registry, and the module sees only its view. AddBinding writes to
  // the real table, so later bindings show through the same view.
  lua_newtable(L);
  lua_pushvalue(L, -1);
  core_->frameworkRef = luaL_ref(L, LUA_REGISTRYINDEX);
  LuaReadOnlyTable::Wrap(L, -1);
  lua_setglobal(L, "framework");
  lua_pop(L, 1);

  SetGlobalFunction("print", [](lua_State* S) {
    ConsolePrint(S);
    return 0;
  });
  lua_sethook(L, CountHook, LUA_MASKCOUNT, LuaDomainCore::kHookStep);
}

LuaDomain::~LuaDomain() {
  // Finalizers of the module run in lua_close, under a fresh budget.
  core_->instructions = 0;
  core_->instructionBudgetHit = false;
  core_->memoryCapHit = false;
  core_->hostRunning = false;
  // The allocator still uses the core while the state closes, so core_ must outlive this call. It
  // is released afterwards as a member, which empties the remaining LuaFunction handles.
  lua_close(core_->L);
  core_->L = nullptr;
}

void LuaDomain::SetErrorSink(ErrorSink sink) {
  // An empty sink selects the console again, so Fail can call errorSink without a check.
  core_->errorSink = sink ? std::move(sink) : [](std::string_view message) { engine::Console::Error(message); };
}

bool LuaDomain::Fail(std::string message, std::string* error) const {
  if (error) *error = message;
  core_->errorSink(message);
  return false;
}

bool LuaDomain::AddBinding(std::string name, std::function<void(lua_State*)> pushTable) {
  lua_State* L = core_->L;
  const int top = lua_gettop(L);
  if (pushTable) pushTable(L);
  // Exactly one new value is required; an empty pushTable pushes nothing and fails here as well.
  if (lua_gettop(L) != top + 1 || lua_type(L, -1) != LUA_TTABLE) {
    lua_settop(L, top);
    return Fail("binding framework." + name + " did not push a table", nullptr);
  }
  LuaReadOnlyTable::Wrap(L, -1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core_->frameworkRef);
  // Moves the view above the framework table, which lua_setfield needs at -2 with the value on
  // top.
  lua_insert(L, -2);
  lua_setfield(L, -2, name.c_str());
  lua_settop(L, top);
  return true;
}

void LuaDomain::SetGlobalFunction(std::string_view name, HostFunction fn) {
  lua_State* L = core_->L;
  if (fn) {
    PushHostFunction(L, std::move(fn));
  } else {
    lua_pushnil(L);
  }
  lua_setglobal(L, std::string(name).c_str());
}

void LuaDomain::PushHostFunction(lua_State* L, HostFunction fn) {
  void* block = lua_newuserdatauv(L, sizeof(HostFunction), 0);
  // The object is built before the metatable is attached, so the collector cannot run __gc on raw
  // memory. The closure's upvalue then keeps the userdata alive.
  new (block) HostFunction(std::move(fn));
  luaL_setmetatable(L, kHostFunctionMeta);
  lua_pushcclosure(L, CallHostFunction, 1);
}

LuaDomain* LuaDomain::Of(lua_State* L) {
  LuaDomainCore* core = LuaDomainCore::Of(L);
  return core ? core->owner : nullptr;
}

bool LuaDomain::LoadImage(std::string_view image, std::string_view chunkName, std::string* error) {
  lua_State* L = core_->L;
  const int top = lua_gettop(L);
  // The leading "=" makes Lua show the chunk name as given in messages and traces.
  const std::string name = "=" + std::string(chunkName);
  // Compiling counts as module work, so a huge image runs into the memory cap and comes back as an
  // error code.
  core_->hostRunning = false;
  const int rc = luaL_loadbufferx(L, image.data(), image.size(), name.c_str(), "t");
  core_->hostRunning = true;
  if (rc != LUA_OK) {
    std::string message = core_->memoryCapHit ? core_->StopMessage() : std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : "unreadable module");
    core_->memoryCapHit = false;
    lua_settop(L, top);
    return Fail("module image not loaded: " + message, error);
  }
  // The handle anchors the chunk in the registry, so the stack can be reset before the call.
  LuaFunction chunk = Hold(L, -1);
  lua_settop(L, top);
  bool isTable = false;
  const bool ran = Call(
      chunk, [](lua_State*) { return 0; }, 1,
      [&](lua_State* S, int base) {
        if (lua_type(S, base) != LUA_TTABLE) return;
        isTable = true;
        // The old module is replaced only once the new chunk has returned a table; after a failed
        // load the earlier one stays in use.
        if (core_->moduleRef >= 0) luaL_unref(S, LUA_REGISTRYINDEX, core_->moduleRef);
        lua_pushvalue(S, base);
        core_->moduleRef = luaL_ref(S, LUA_REGISTRYINDEX);
      },
      error);
  // Call has already reported this failure.
  if (!ran) return false;
  if (!isTable) return Fail("module image not loaded: its chunk did not return a table of types", error);
  return true;
}

bool LuaDomain::loaded() const { return core_->moduleRef >= 0; }

// Walks the dotted type name from the module table, then checks the method's parameter count.
// Failures go only to *error, not to the error sink.
std::optional<LuaFunction> LuaDomain::FindStaticMethod(std::string_view typeName, std::string_view methodName,
                                                       int paramCount, std::string* error) const {
  auto fail = [&](std::string message) -> std::optional<LuaFunction> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  if (core_->moduleRef < 0) return fail("no module is loaded");
  lua_State* L = core_->L;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core_->moduleRef);
  bool found = !typeName.empty();
  // The loop also runs when start equals the size, so "A." yields an empty last part and is not
  // found. For "A.B" the parts are "A" and "B", and start ends at 4.
  for (size_t start = 0; found && start <= typeName.size();) {
    size_t dot = typeName.find('.', start);
    if (dot == std::string_view::npos) dot = typeName.size();
    const std::string_view part = typeName.substr(start, dot - start);
    found = !part.empty() && lua_type(L, -1) == LUA_TTABLE;
    if (found) {
      lua_pushlstring(L, part.data(), part.size());
      // Raw access runs no __index of the module outside a protected call; inherited fields are
      // therefore not found.
      lua_rawget(L, -2);
      lua_remove(L, -2);
    }
    start = dot + 1;
  }
  if (!found || lua_type(L, -1) != LUA_TTABLE) {
    lua_settop(L, top);
    return fail("type " + std::string(typeName) + " not found in the module");
  }
  lua_pushlstring(L, methodName.data(), methodName.size());
  lua_rawget(L, -2);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_settop(L, top);
    return fail("static method " + std::string(typeName) + "." + std::string(methodName) + " not found");
  }
  lua_Debug info;
  lua_pushvalue(L, -1);
  lua_getinfo(L, ">u", &info);
  // f(a, b) matches only 2, while f(a, ...) matches 1 or more. Lua reports C functions as variadic
  // with no fixed parameters, so they match any count.
  if (!(info.nparams == paramCount || (info.isvararg && info.nparams <= paramCount))) {
    lua_settop(L, top);
    return fail("static method " + std::string(typeName) + "." + std::string(methodName) + " takes " +
                std::to_string(info.nparams) + " parameter(s), not " + std::to_string(paramCount));
  }
  LuaFunction fn = const_cast<LuaDomain*>(this)->Hold(L, -1);
  lua_settop(L, top);
  return fn;
}

std::vector<std::string> LuaDomain::TypeNames() const {
  std::vector<std::string> names;
  if (core_->moduleRef < 0) return names;
  lua_State* L = core_->L;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core_->moduleRef);
  std::set<const void*> seen;
  CollectTypes(L, -1, "", seen, names, 0);
  lua_settop(L, top);
  std::sort(names.begin(), names.end());
  return names;
}

bool LuaDomain::Call(const LuaFunction& fn) {
  // Shared empty objects, so that a per-frame call builds no std::function.
  static const std::function<int(lua_State*)> kNoArguments;
  static const std::function<void(lua_State*, int)> kNoResults;
  return Call(fn, kNoArguments, 0, kNoResults, nullptr);
}

bool LuaDomain::Call(const LuaFunction& fn, const std::function<int(lua_State*)>& pushArgs, int nresults,
                     const std::function<void(lua_State*, int base)>& readResults, std::string* error) {
  LuaDomainCore& core = *core_;
  // Of this domain when it shares this domain's ownership (compared without taking a reference:
  // core_ is alive here, so its owner cannot have been reused by another).
  const bool ours = !fn.core_.owner_before(core_) && !core_.owner_before(fn.core_);
  if (!fn.alive() || !ours) return Fail("call of a function that is not of this domain", error);
  // Nothing of fn is read once module code runs: the call may replace the very hook that holds fn.
  lua_State* L = core.current ? core.current : core.L;
  if (!lua_checkstack(L, LUA_MINSTACK + 8)) return Fail("module stack exhausted", error);
  // Only the outermost call starts a fresh budget; otherwise a module could renew its own by
  // calling back through the host.
  const bool outermost = core.callDepth == 0;
  if (outermost) {
    core.instructions = 0;
    core.instructionBudgetHit = false;
    core.memoryCapHit = false;
    if (lua_gethookcount(L) != LuaDomainCore::kHookStep) lua_sethook(L, CountHook, LUA_MASKCOUNT, LuaDomainCore::kHookStep);
  }
  // With top at 3, the handler sits at 4 and the function at 5. lua_pcall replaces the function
  // and its arguments by the results, so these begin at 5, which is top + 2.
  const int top = lua_gettop(L);
  lua_pushcfunction(L, TraceHandler);
  lua_rawgeti(L, LUA_REGISTRYINDEX, fn.ref_);
  const int nargs = pushArgs ? pushArgs(L) : 0;

  const bool savedHost = core.hostRunning;
  lua_State* savedCurrent = core.current;
  core.hostRunning = false;
  core.current = nullptr;
  ++core.callDepth;
  const int rc = lua_pcall(L, nargs, nresults, top + 1);
  --core.callDepth;
  core.hostRunning = savedHost;
  core.current = savedCurrent;

  const bool stopped = core.instructionBudgetHit || core.memoryCapHit;
  // A call that returned normally still fails if a limit was hit, since the module may have caught
  // the error.
  if (rc != LUA_OK || (outermost && stopped)) {
    std::string message;
    if (stopped) {
      message = core.StopMessage();
      if (rc != LUA_OK && rc != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
        // The trace of where the stop hit (the message handler's text after the first line).
        std::string_view text = lua_tostring(L, -1);
        const size_t trace = text.find("\nstack traceback:");
        if (trace != std::string_view::npos) message += text.substr(trace);
      }
    } else if (rc == LUA_ERRMEM) {
      message = "not enough memory";
    } else {
      message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "module error";
    }
    lua_settop(L, top);
    if (outermost) {
      // Cleared so that the stop does not carry over into work after this call.
      core.instructionBudgetHit = false;
      core.memoryCapHit = false;
      return Fail("module error: " + message, error);
    }
    // An inner call reports its own errors; a stop is reported once, by the outermost call.
    if (stopped) {
      if (error) *error = message;
      return false;
    }
    return Fail("module error: " + message, error);
  }
  if (readResults) {
    core.hostRunning = true;
    readResults(L, top + 2);
    core.hostRunning = savedHost;
  }
  // Drops the handler and the results, so readResults must copy or Hold what it wants to keep.
  lua_settop(L, top);
  return true;
}

LuaFunction LuaDomain::Hold(lua_State* L, int index) {
  lua_pushvalue(L, index);
  // luaL_ref pops the copy. For nil it returns LUA_REFNIL, which is negative, so the handle is not
  // alive.
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return LuaFunction(core_, ref);
}

std::string LuaDomain::StackTrace() const {
  lua_State* L = core_->current ? core_->current : core_->L;
  luaL_traceback(L, L, nullptr, 1);
  std::string trace = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return trace;
}

lua_State* LuaDomain::state() const { return core_->current ? core_->current : core_->L; }
const LuaLimits& LuaDomain::limits() const { return core_->limits; }
uint64_t LuaDomain::memoryInUse() const { return core_->bytesInUse; }

}  // namespace platform
