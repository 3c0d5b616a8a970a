#include "platform/script/lua_sandbox.h"

#include <cstring>
#include <initializer_list>

#include <lua.hpp>

namespace platform {

namespace {

// collectgarbage without the options that change how the collector runs ("stop" would let a
// module grow until its memory cap); the others answer as usual.
int SafeCollectGarbage(lua_State* L) {
  const char* option = luaL_optstring(L, 1, "collect");
  for (const char* allowed : {"collect", "count", "step", "isrunning"}) {
    if (std::strcmp(option, allowed) == 0) {
      lua_pushvalue(L, lua_upvalueindex(1));
      lua_insert(L, 1);
      lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
      return lua_gettop(L);
    }
  }
  return luaL_error(L, "collectgarbage option '%s' is not available to modules", option);
}

void Require(lua_State* L, const char* name, lua_CFunction open) {
  luaL_requiref(L, name, open, 1);
  lua_pop(L, 1);
}

}  // namespace

void LuaSandbox::Open(lua_State* L) {
  Require(L, LUA_GNAME, luaopen_base);
  Require(L, LUA_STRLIBNAME, luaopen_string);
  Require(L, LUA_TABLIBNAME, luaopen_table);
  Require(L, LUA_MATHLIBNAME, luaopen_math);
  Require(L, LUA_UTF8LIBNAME, luaopen_utf8);
  Require(L, LUA_COLIBNAME, luaopen_coroutine);

  lua_pushglobaltable(L);
  for (const char* name : {"load", "loadfile", "dofile", "loadstring", "require", "warn", "print"}) {
    lua_pushnil(L);
    lua_setfield(L, -2, name);
  }
  lua_getfield(L, -1, "collectgarbage");
  lua_pushcclosure(L, SafeCollectGarbage, 1);
  lua_setfield(L, -2, "collectgarbage");
  lua_pop(L, 1);

  lua_getglobal(L, LUA_STRLIBNAME);
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  lua_pop(L, 1);

  // luaL_requiref keeps the libraries in the registry's loaded table; the module cannot reach the
  // registry (no debug library), so that table holds nothing it could use.
}

}  // namespace platform
