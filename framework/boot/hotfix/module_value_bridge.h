#pragma once
// Values crossing between the host and the module. Host objects reach Lua as: text → string,
// integers → integer, float and double → number, bool → boolean, JSON (nlohmann::json) → the
// same tree of tables, none and any other object → nil. Module values go to the host as JSON: the
// JSON bridge carries a table as its JSON text (an array for a sequence 1..n, else an object with
// string keys).

#include <nlohmann/json.hpp>

#include "framework/core/object_ref.h"

struct lua_State;

namespace framework {

class ModuleValueBridge {
 public:
  ModuleValueBridge() = delete;

  static void Push(lua_State* L, const ObjectRef& value);
  static void PushJson(lua_State* L, const nlohmann::json& value);
  // The value at `index` as JSON. Throws platform::LuaHostError for what JSON cannot carry
  // (functions, userdata, non-string keys of a non-sequence, cycles, nesting deeper than 64).
  static nlohmann::json ReadJson(lua_State* L, int index);
};

}  // namespace framework
