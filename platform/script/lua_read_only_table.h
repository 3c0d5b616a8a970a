#pragma once

struct lua_State;

namespace platform {

// Read-only views of host tables. A view is a userdata (so rawset cannot reach behind it) whose
// reads go to the table, whose writes fail with "framework tables are read-only", whose metatable
// is locked, and whose pairs() walks the table without handing it out.
class LuaReadOnlyTable {
 public:
  LuaReadOnlyTable() = delete;
  // Pushes the view of the table at `index`. The tables inside it are replaced (in that table) by
  // their views, so the whole tree is read-only; a table met twice (or a cycle) gets one view.
  static void Wrap(lua_State* L, int index);
};

}  // namespace platform
