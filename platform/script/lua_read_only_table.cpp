#include "platform/script/lua_read_only_table.h"

#include <lua.hpp>

namespace platform {

namespace {

int RaiseReadOnly(lua_State* L) { return luaL_error(L, "framework tables are read-only"); }

// Iterator of pairs(view): walks the table held as upvalue 1.
int ViewNext(lua_State* L) {
  lua_settop(L, 2);
  if (lua_next(L, lua_upvalueindex(1)) != 0) return 2;
  lua_pushnil(L);
  return 1;
}

int ViewPairs(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushcclosure(L, ViewNext, 1);
  lua_pushnil(L);
  lua_pushnil(L);
  return 3;
}

int ViewLen(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(lua_rawlen(L, lua_upvalueindex(1))));
  return 1;
}

// Pushes the view of the table at `index`; `cache` (absolute) maps tables to their views.
void PushView(lua_State* L, int index, int cache) {
  index = lua_absindex(L, index);
  lua_pushvalue(L, index);
  if (lua_rawget(L, cache) != LUA_TNIL) return;
  lua_pop(L, 1);

  lua_newuserdatauv(L, 0, 0);
  lua_createtable(L, 0, 6);
  lua_pushvalue(L, index);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, RaiseReadOnly);
  lua_setfield(L, -2, "__newindex");
  lua_pushliteral(L, "locked");
  lua_setfield(L, -2, "__metatable");
  lua_pushvalue(L, index);
  lua_pushcclosure(L, ViewPairs, 1);
  lua_setfield(L, -2, "__pairs");
  lua_pushvalue(L, index);
  lua_pushcclosure(L, ViewLen, 1);
  lua_setfield(L, -2, "__len");
  lua_pushliteral(L, "framework table");
  lua_setfield(L, -2, "__name");
  lua_setmetatable(L, -2);
  const int view = lua_gettop(L);

  lua_pushvalue(L, index);
  lua_pushvalue(L, view);
  lua_rawset(L, cache);

  // Replace the tables inside by their views. Assigning to existing fields keeps lua_next valid.
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    if (lua_type(L, -1) == LUA_TTABLE) {
      PushView(L, -1, cache);  // key, value, view
      lua_pushvalue(L, -3);
      lua_insert(L, -2);       // key, value, key, view
      lua_rawset(L, index);    // key, value
    }
    lua_pop(L, 1);
  }
}

}  // namespace

void LuaReadOnlyTable::Wrap(lua_State* L, int index) {
  index = lua_absindex(L, index);
  lua_newtable(L);
  const int cache = lua_gettop(L);
  PushView(L, index, cache);
  lua_remove(L, cache);
}

}  // namespace platform
