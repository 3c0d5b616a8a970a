/*
 * Reads arguments from the Lua stack with strict type checks and formats values for display. The
 * readers accept only the exact Lua type, without Lua's own conversion between strings and
 * numbers, and throw LuaHostError through Wrong on a mismatch. The optional forms treat nil and a
 * missing argument alike and pass anything else to the strict reader.
 */
#include "platform/script/lua_args.h"

#include <cstdio>

#include <lua.hpp>

#include "platform/script/lua_host_error.h"

namespace platform {

namespace {
// A nil second argument named "path" gives "bad argument #2 (path): string expected, got nil".
[[noreturn]] void Wrong(lua_State* L, int index, std::string_view what, const char* expected) {
  throw LuaHostError("bad argument #" + std::to_string(index) + " (" + std::string(what) + "): " + expected +
                     " expected, got " + luaL_typename(L, index));
}
}  // namespace

std::string LuaArgs::String(lua_State* L, int index, std::string_view what) {
  // lua_isstring would also accept numbers, and lua_tolstring would then turn the stack value
  // itself into a string.
  if (lua_type(L, index) != LUA_TSTRING) Wrong(L, index, what, "string");
  size_t len = 0;
  const char* s = lua_tolstring(L, index, &len);
  // The explicit length keeps zero bytes inside the string.
  return std::string(s, len);
}

std::optional<std::string> LuaArgs::OptString(lua_State* L, int index, std::string_view what) {
  if (lua_isnoneornil(L, index)) return std::nullopt;
  return String(L, index, what);
}

double LuaArgs::Number(lua_State* L, int index, std::string_view what) {
  if (lua_type(L, index) != LUA_TNUMBER) Wrong(L, index, what, "number");
  return lua_tonumber(L, index);
}

long long LuaArgs::Integer(lua_State* L, int index, std::string_view what) {
  int isInteger = 0;
  const lua_Integer value = lua_tointegerx(L, index, &isInteger);
  // lua_tointegerx also converts numeric strings such as "5", so the type is tested as well as the
  // conversion flag.
  if (lua_type(L, index) != LUA_TNUMBER || !isInteger) Wrong(L, index, what, "integer");
  return static_cast<long long>(value);
}

// Follows Lua's rule: only nil, false and a missing argument are false, so 0 and "" count as true.
bool LuaArgs::Truthy(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

void LuaArgs::Function(lua_State* L, int index, std::string_view what) {
  if (lua_type(L, index) != LUA_TFUNCTION) Wrong(L, index, what, "function");
}

bool LuaArgs::OptFunction(lua_State* L, int index, std::string_view what) {
  if (lua_isnoneornil(L, index)) return false;
  Function(L, index, what);
  return true;
}

// Works without metamethods, so a table with __tostring still shows as its type and address.
std::string LuaArgs::Display(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING:
    case LUA_TNUMBER: {
      size_t len = 0;
      lua_pushvalue(L, index);  // converting a number in place would disturb the caller's value
      const char* s = lua_tolstring(L, -1, &len);
      // Copied before the pop, after which Lua may collect the string.
      std::string text(s, len);
      lua_pop(L, 1);
      return text;
    }
    case LUA_TNIL:
    case LUA_TNONE:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    default: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%s: %p", luaL_typename(L, index), lua_topointer(L, index));
      return buffer;
    }
  }
}

// Arguments 1, nil, true joined from index 1 give "1", "nil" and "true" with tabs between them.
// The result is empty when first lies beyond the top.
std::string LuaArgs::Joined(lua_State* L, int first) {
  std::string line;
  // The top can be read once because Display leaves the stack as it found it.
  const int n = lua_gettop(L);
  for (int i = first; i <= n; ++i) {
    if (i > first) line += '\t';
    line += Display(L, i);
  }
  return line;
}

}  // namespace platform
