#pragma once
// The state behind a LuaDomain, shared with the LuaFunction handles (weakly) so that a handle
// outliving its domain is simply empty. Internal to platform/script.

#include <cstdint>
#include <string>

#include "platform/script/lua_domain.h"
#include "platform/script/lua_limits.h"

struct lua_State;

namespace platform {

struct LuaDomainCore {
  // Instructions between two budget checks.
  static constexpr int kHookStep = 1000;

  LuaDomain* owner = nullptr;
  lua_State* L = nullptr;
  LuaLimits limits;
  uint64_t bytesInUse = 0;
  // True while host code (not module code) runs: the memory cap applies to module code only, so
  // the host's own pushes never fail half-way.
  bool hostRunning = true;
  // Instructions spent by the current outermost call; the stops it hit.
  uint64_t instructions = 0;
  bool instructionBudgetHit = false;
  bool memoryCapHit = false;
  int callDepth = 0;
  // The thread whose code called into the host right now (a coroutine, or L); null between calls.
  lua_State* current = nullptr;
  int frameworkRef = -1;  // the real table behind the global `framework`
  int moduleRef = -1;     // the table the image returned
  LuaDomain::ErrorSink errorSink;

  static LuaDomainCore* Of(lua_State* L);
  // The stop message of a call that hit a budget ("" when none was hit).
  std::string StopMessage() const;
};

}  // namespace platform
