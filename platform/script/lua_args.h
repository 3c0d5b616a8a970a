#pragma once
// Argument readers for host functions: they read with non-raising calls and throw LuaHostError
// naming the argument when it has the wrong type, so a host function never raises a Lua error
// across its own frames.

#include <optional>
#include <string>
#include <string_view>

struct lua_State;

namespace platform {

class LuaArgs {
 public:
  LuaArgs() = delete;

  // A string argument (numbers are not converted).
  static std::string String(lua_State* L, int index, std::string_view what);
  // A string, or none for nil / absent.
  static std::optional<std::string> OptString(lua_State* L, int index, std::string_view what);
  static double Number(lua_State* L, int index, std::string_view what);
  static long long Integer(lua_State* L, int index, std::string_view what);
  // Lua truthiness: nil and false are false.
  static bool Truthy(lua_State* L, int index);
  // Throws unless the argument is a function.
  static void Function(lua_State* L, int index, std::string_view what);
  // True for a function, false for nil / absent; throws otherwise.
  static bool OptFunction(lua_State* L, int index, std::string_view what);

  // The value as text without calling into the module: strings and numbers as themselves, nil and
  // booleans by name, anything else as its type name and address.
  static std::string Display(lua_State* L, int index);
  // Display of every argument from `first` on, separated by tabs (as print writes them).
  static std::string Joined(lua_State* L, int first);
};

}  // namespace platform
