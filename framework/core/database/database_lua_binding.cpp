/*
 * Exposes the database service to Lua as a table of functions named database. Install makes one
 * lambda per function, and each holds the service, reads its arguments from the Lua stack and
 * pushes the answer. A query takes the longest path: ParameterAt turns stack values into cells,
 * the service runs the statement, and PushResult copies the whole result into Lua tables. The
 * single-cell functions read that same result through the cursor that read moves, so a query has
 * to come before them and the next query replaces what they see.
 */
#include "framework/core/database/database_lua_binding.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "framework/core/database/data_table.h"
#include "framework/core/database/sqlite_exception.h"
#include "platform/script/lua_args.h"
#include "platform/script/lua_host_error.h"

namespace framework {

using platform::LuaArgs;
using platform::LuaDomain;
using platform::LuaHostError;

namespace {

// Up to 256 rows can be made between two checks, so memory may pass the cap by that much before it
// is noticed.
constexpr int kRowsBetweenMemoryChecks = 256;

// Runs a service call, turning its errors into errors of the module.
template <typename F>
auto Guarded(F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const SqliteException& e) {
    // Only SqliteException is translated; an exception of another type passes through unchanged.
    throw LuaHostError(e.Describe());
  }
}

// index is a stack position. The sql text holds position 1, so the first parameter is at 2, and
// the error text subtracts one to call it parameter 1.
DataTable::Cell ParameterAt(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      return DataTable::Cell{};
    case LUA_TBOOLEAN:
      return DataTable::Cell{std::in_place_type<int64_t>, lua_toboolean(L, index) ? 1 : 0};
    case LUA_TNUMBER:
      // Lua's number subtype decides, not the value: 3 is bound as an integer and 3.0 as a double.
      // Reading integers as doubles would round those beyond 2^53.
      if (lua_isinteger(L, index)) return DataTable::Cell{std::in_place_type<int64_t>, lua_tointeger(L, index)};
      return DataTable::Cell{std::in_place_type<double>, lua_tonumber(L, index)};
    case LUA_TSTRING:
      return DataTable::Cell{std::in_place_type<std::string>, LuaArgs::String(L, index, "parameter")};
    default:
      throw LuaHostError("query parameter " + std::to_string(index - 1) + " is a " + lua_typename(L, lua_type(L, index)) +
                         "; nil, boolean, number or string expected");
  }
}

// Pushes exactly one value whatever the kind; the rawset in PushResult relies on that to find the
// key just below it.
void PushCell(lua_State* L, const DataTable::CellView& cell) {
  if (const auto* v = std::get_if<int64_t>(&cell)) {
    lua_pushinteger(L, static_cast<lua_Integer>(*v));
  } else if (const auto* d = std::get_if<double>(&cell)) {
    lua_pushnumber(L, *d);
  } else if (const auto* t = std::get_if<std::string_view>(&cell)) {
    const std::string text = DataTable::UnescapeLineBreaks(*t);
    lua_pushlstring(L, text.data(), text.size());
  } else if (const auto* b = std::get_if<std::span<const uint8_t>>(&cell)) {
    lua_pushlstring(L, reinterpret_cast<const char*>(b->data()), b->size());
  } else {
    lua_pushnil(L);
  }
}

// About what the rows of `table` take as Lua tables: a table and its hash part per row, an array
// slot, and a string per text or blob cell.
uint64_t EstimateLuaBytes(const DataTable& table) {
  // Lua rounds a hash part up to a power of two: 5 columns take 8 slots, so a row counts 56 + 16 +
  // 8 * 32 = 328 bytes before its strings.
  uint64_t slots = 1;
  while (slots < table.ColumnCount()) slots *= 2;
  uint64_t bytes = table.RowCount() * (56 + 16 + slots * 32);
  for (size_t r = 0; r < table.RowCount(); ++r) {
    for (size_t c = 0; c < table.ColumnCount(); ++c) {
      const auto cell = table.At(r, c);
      // Numbers sit inside their slot and add nothing more; a text of 100 bytes adds 132.
      if (const auto* t = std::get_if<std::string_view>(&cell)) bytes += 32 + t->size();
      if (const auto* b = std::get_if<std::span<const uint8_t>>(&cell)) bytes += 32 + b->size();
    }
  }
  return bytes;
}

// Pushes rows, columns. The rows are made while the host runs, outside the module's memory cap, so
// they are measured against it here: a result that would not fit is refused before anything is
// made (the module can catch that and go on), and one that outgrows its estimate stops at the cap.
void PushResult(lua_State* L, const DataTable& table) {
  // Without a domain there is no limit to measure against, and both checks are skipped.
  const LuaDomain* domain = LuaDomain::Of(L);
  const uint64_t startBytes = domain ? domain->memoryInUse() : 0;
  const size_t rows = table.RowCount();
  if (domain && startBytes + EstimateLuaBytes(table) > domain->limits().memoryLimitBytes)
    throw LuaHostError("the query's " + std::to_string(rows) + " rows do not fit the module's memory limit");
  const auto& columns = table.Columns();
  // The array size is only a hint; past a million rows the table grows as rows are stored.
  lua_createtable(L, rows > 1'000'000 ? 1'000'000 : static_cast<int>(rows), 0);
  for (size_t r = 0; r < rows; ++r) {
    if (domain && r % kRowsBetweenMemoryChecks == 0 && domain->memoryInUse() > domain->limits().memoryLimitBytes)
      throw LuaHostError("the query's " + std::to_string(rows) + " rows do not fit the module's memory limit");
    lua_createtable(L, 0, static_cast<int>(columns.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
      const auto cell = table.At(r, c);
      // Skipped before the key is pushed, so the stack stays balanced. Columns that share a name
      // share one key, which ends up with the later non-null value.
      if (std::holds_alternative<std::monostate>(cell)) continue;
      lua_pushlstring(L, columns[c].data(), columns[c].size());
      PushCell(L, cell);
      // From the bottom up the stack holds row, key, value, hence -3; the call pops the last two.
      lua_rawset(L, -3);
    }
    lua_rawseti(L, -2, static_cast<lua_Integer>(r + 1));
  }
  // Keyed rows carry no column order and lack their null cells, so the names go out separately,
  // even when no row was found.
  lua_createtable(L, static_cast<int>(columns.size()), 0);
  for (size_t c = 0; c < columns.size(); ++c) {
    lua_pushlstring(L, columns[c].data(), columns[c].size());
    lua_rawseti(L, -2, static_cast<lua_Integer>(c + 1));
  }
}

// The range is checked before the narrowing, so 4294967296 is refused instead of wrapping to
// column 0. The bound is coarse: whether the row has that column is decided later.
int ColumnIndex(lua_State* L) {
  const long long index = LuaArgs::Integer(L, 1, "column index");
  if (index < 0 || index > 1'000'000) throw LuaHostError("column index " + std::to_string(index) + " is outside the row");
  return static_cast<int>(index);
}

}  // namespace

bool DatabaseLuaBinding::Install(LuaDomain& domain, DatabaseAdapterService& service) {
  DatabaseAdapterService* s = &service;
  const std::pair<const char*, LuaDomain::HostFunction> functions[] = {
      {"open",
       [s](lua_State*) {
         // The check comes first because InitData replaces the adapter and would close the
         // connection in use. Throwing inside Guarded gives this error the same form as the
         // service's own.
         Guarded([s] {
           if (s->IsOpen()) throw SqliteException("There is already an open connection");
           s->InitData(SqlDBAdapterDataType::Sqlite);
           s->OpenDatabase("");
         });
         return 0;
       }},
      {"close",
       [s](lua_State*) {
         s->CloseDatabase();
         return 0;
       }},
      {"query",
       [s](lua_State* L) {
         const std::string sql = LuaArgs::String(L, 1, "sql");
         std::vector<DataTable::Cell> parameters;
         // Everything above the sql text is a parameter: query(sql, 7, nil) has a top of 3 and
         // gives two cells, the explicit nil included.
         for (int i = 2, top = lua_gettop(L); i <= top; ++i) parameters.push_back(ParameterAt(L, i));
         Guarded([&] { s->QueryWith(sql, parameters); });
         // The table belongs to the adapter and the next query destroys it, so it is copied to Lua
         // at once and the pointer is not kept.
         const DataTable* table = s->LastResult();
         if (table == nullptr) throw LuaHostError("the query left no result");
         PushResult(L, *table);
         return 2;
       }},
      {"read",
       [s](lua_State* L) {
         lua_pushboolean(L, Guarded([s] { return s->Read(); }));
         return 1;
       }},
      {"get_byte",
       [s](lua_State* L) {
         lua_pushinteger(L, Guarded([&] { return s->GetByte(ColumnIndex(L)); }));
         return 1;
       }},
      {"get_short",
       [s](lua_State* L) {
         lua_pushinteger(L, Guarded([&] { return s->GetShort(ColumnIndex(L)); }));
         return 1;
       }},
      {"get_int",
       [s](lua_State* L) {
         lua_pushinteger(L, Guarded([&] { return s->GetInt(ColumnIndex(L)); }));
         return 1;
       }},
      {"get_long",
       [s](lua_State* L) {
         lua_pushinteger(L, static_cast<lua_Integer>(Guarded([&] { return s->GetLong(ColumnIndex(L)); })));
         return 1;
       }},
      {"get_float",
       [s](lua_State* L) {
         lua_pushnumber(L, Guarded([&] { return s->GetFloat(ColumnIndex(L)); }));
         return 1;
       }},
      {"get_string",
       [s](lua_State* L) {
         const std::string text = Guarded([&] { return s->GetString(ColumnIndex(L)); });
         lua_pushlstring(L, text.data(), text.size());
         return 1;
       }},
      {"is_null",
       [s](lua_State* L) {
         const int index = ColumnIndex(L);
         const DataTable* table = s->LastResult();
         if (table == nullptr) throw LuaHostError("no current row (no query has a result)");
         lua_pushboolean(L, table->IsNull(index));
         return 1;
       }},
  };
  // This lambda refers to the local array of functions, so it is valid only while Install is
  // running.
  return domain.AddBinding("database", [&](lua_State* L) {
    lua_createtable(L, 0, static_cast<int>(std::size(functions)));
    for (const auto& [name, fn] : functions) {
      LuaDomain::PushHostFunction(L, fn);
      lua_setfield(L, -2, name);
    }
  });
}

}  // namespace framework
