/*
 * Manages one registry slot per handle: destruction and move assignment free it, a move hands it
 * over and leaves the source empty, and Push reads it back.
 */
#include "platform/script/lua_function.h"

#include <lua.hpp>

#include "platform/script/lua_domain_core.h"

namespace platform {

LuaFunction::~LuaFunction() { Release(); }

LuaFunction::LuaFunction(LuaFunction&& other) noexcept : core_(std::move(other.core_)), ref_(other.ref_) {
  other.ref_ = -1;
}

LuaFunction& LuaFunction::operator=(LuaFunction&& other) noexcept {
  if (this != &other) {
    Release();
    core_ = std::move(other.core_);
    ref_ = other.ref_;
    other.ref_ = -1;
  }
  return *this;
}

void LuaFunction::Release() {
  if (ref_ >= 0) {
    // A null L means the state is already closed and its registry gone with it.
    if (auto core = core_.lock(); core && core->L) luaL_unref(core->L, LUA_REGISTRYINDEX, ref_);
  }
  ref_ = -1;
  core_.reset();
}

bool LuaFunction::Push(lua_State* L) const {
  if (!alive()) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  return true;
}

}  // namespace platform
