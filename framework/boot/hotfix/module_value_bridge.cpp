/*
 * Converts values in both directions between the Lua stack and the host. Push picks the Lua type
 * from the first host type that matches and hands JSON trees to PushJson, which builds nested
 * tables recursively and leaves one value on top. ReadJson starts the recursive Read at depth 0,
 * which walks tables and throws LuaHostError for what it cannot represent.
 */
#include "framework/boot/hotfix/module_value_bridge.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "platform/script/lua_host_error.h"

namespace framework {

namespace {

constexpr int kMaxDepth = 64;

nlohmann::json Read(lua_State* L, int index, int depth) {
  // A negative index would point elsewhere once keys and values are pushed below, so it is made
  // absolute first.
  index = lua_absindex(L, index);
  // The outermost value has depth 0, so depth 64 still passes and 65 throws; this is also what
  // ends a table that contains itself.
  if (depth > kMaxDepth) throw platform::LuaHostError("value nested too deep for JSON (or a cycle)");
  switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return nullptr;
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) != 0;
    case LUA_TNUMBER:
      // Lua's integer subtype is kept: 3 becomes a JSON integer, 3.0 a JSON float.
      if (lua_isinteger(L, index)) return static_cast<int64_t>(lua_tointeger(L, index));
      if (!std::isfinite(lua_tonumber(L, index))) throw platform::LuaHostError("JSON cannot carry inf or nan");
      return lua_tonumber(L, index);
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      return std::string(s, len);
    }
    case LUA_TTABLE: {
      const lua_Unsigned length = lua_rawlen(L, index);
      size_t count = 0;
      lua_pushnil(L);
      while (lua_next(L, index) != 0) {
        ++count;
        lua_pop(L, 1);
      }
      // A table is an array when its entry count equals its raw length: {10, 20} gives 2 and 2.
      // {10, x=1} gives 2 and 1, goes to the object branch and fails there on the key 1. An empty
      // table becomes an object.
      if (count > 0 && count == length) {
        nlohmann::json array = nlohmann::json::array();
        for (lua_Unsigned i = 1; i <= length; ++i) {
          lua_rawgeti(L, index, static_cast<lua_Integer>(i));
          array.push_back(Read(L, -1, depth + 1));
          lua_pop(L, 1);
        }
        return array;
      }
      nlohmann::json object = nlohmann::json::object();
      lua_pushnil(L);
      while (lua_next(L, index) != 0) {
        // The key's type is tested before lua_tolstring, which would turn a number key into a
        // string in place and confuse the next lua_next.
        if (lua_type(L, -2) != LUA_TSTRING) {
          lua_pop(L, 2);
          throw platform::LuaHostError("JSON object keys must be strings");
        }
        size_t len = 0;
        const char* key = lua_tolstring(L, -2, &len);
        nlohmann::json value;
        try {
          value = Read(L, -1, depth + 1);
        } catch (...) {
          lua_pop(L, 2);
          throw;
        }
        object[std::string(key, len)] = std::move(value);
        lua_pop(L, 1);
      }
      return object;
    }
    default:
      throw platform::LuaHostError(std::string("JSON cannot carry a ") + luaL_typename(L, index));
  }
}

}  // namespace

void ModuleValueBridge::Push(lua_State* L, const ObjectRef& value) {
  if (const auto* s = value.As<std::string>()) {
    lua_pushlstring(L, s->data(), s->size());
  } else if (const auto* i = value.As<int>()) {
    lua_pushinteger(L, *i);
  } else if (const auto* l = value.As<int64_t>()) {
    lua_pushinteger(L, static_cast<lua_Integer>(*l));
  } else if (const auto* f = value.As<float>()) {
    lua_pushnumber(L, *f);
  } else if (const auto* d = value.As<double>()) {
    lua_pushnumber(L, *d);
  } else if (const auto* b = value.As<bool>()) {
    lua_pushboolean(L, *b);
  } else if (const auto* j = value.As<nlohmann::json>()) {
    PushJson(L, *j);
  } else {
    lua_pushnil(L);
  }
}

void ModuleValueBridge::PushJson(lua_State* L, const nlohmann::json& value) {
  // Each level keeps its table, and for objects the key too, on the stack while it recurses, so
  // room is requested at every level.
  if (!lua_checkstack(L, 4)) throw platform::LuaHostError("JSON nested too deep");
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      lua_pushboolean(L, value.get<bool>());
      break;
    case nlohmann::json::value_t::number_integer:
      lua_pushinteger(L, value.get<int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      lua_pushinteger(L, static_cast<lua_Integer>(value.get<uint64_t>()));
      break;
    case nlohmann::json::value_t::number_float:
      lua_pushnumber(L, value.get<double>());
      break;
    case nlohmann::json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case nlohmann::json::value_t::array: {
      lua_createtable(L, static_cast<int>(value.size()), 0);
      lua_Integer i = 1;
      for (const auto& item : value) {
        PushJson(L, item);
        // The index advances for null items too: [1, null, 3] puts 3 at index 3 and leaves index 2
        // nil.
        lua_rawseti(L, -2, i++);
      }
      break;
    }
    case nlohmann::json::value_t::object: {
      lua_createtable(L, 0, static_cast<int>(value.size()));
      for (const auto& [key, item] : value.items()) {
        lua_pushlstring(L, key.data(), key.size());
        PushJson(L, item);
        lua_rawset(L, -3);
      }
      break;
    }
    default:
      lua_pushnil(L);
  }
}

nlohmann::json ModuleValueBridge::ReadJson(lua_State* L, int index) { return Read(L, index, 0); }

}  // namespace framework
