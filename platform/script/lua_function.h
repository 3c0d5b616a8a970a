#pragma once
// A Lua value (usually a function) held for the host. It keeps the value alive in its domain until
// it is destroyed; once its domain is gone it is empty, and calling it does nothing.

#include <memory>

struct lua_State;

namespace platform {

class LuaDomain;
struct LuaDomainCore;

class LuaFunction {
 public:
  LuaFunction() = default;
  ~LuaFunction();
  LuaFunction(LuaFunction&& other) noexcept;
  LuaFunction& operator=(LuaFunction&& other) noexcept;
  LuaFunction(const LuaFunction&) = delete;
  LuaFunction& operator=(const LuaFunction&) = delete;

  // False when never set or when its domain is gone.
  bool alive() const { return ref_ >= 0 && !core_.expired(); }
  // Pushes the value onto L (a thread of its domain); false (nothing pushed) when not alive.
  bool Push(lua_State* L) const;

 private:
  friend class LuaDomain;
  LuaFunction(std::weak_ptr<LuaDomainCore> core, int ref) : core_(std::move(core)), ref_(ref) {}
  void Release();

  std::weak_ptr<LuaDomainCore> core_;
  int ref_ = -1;
};

}  // namespace platform
