#pragma once

struct lua_State;

namespace platform {

// Opens the libraries a module may use into a fresh state and strips what would reach outside
// the domain (see LuaDomain for the list).
class LuaSandbox {
 public:
  LuaSandbox() = delete;
  static void Open(lua_State* L);
};

}  // namespace platform
