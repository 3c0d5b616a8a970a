#pragma once
// DatabaseLuaBinding: the module's framework.database table, over a DatabaseAdapterService.
//   open()                 opens the game database (an error when it is open already, missing, or
//                          not a database)
//   close()
//   query(sql, ...)        runs the first statement of sql, with the further arguments bound to its
//                          "?" placeholders in order (nil, boolean (as 0/1), integer, number, string);
//                          answers rows, columns: rows is an array of tables keyed by column name
//                          (a NULL cell is an absent key; text as get_string gives it), columns the
//                          array of column names. It also sets the cursor that read() moves.
//   read()                 → true when it moved to a row
//   get_byte(i), get_short(i), get_int(i), get_long(i), get_float(i), get_string(i), is_null(i)
//                          the cell of column i of the current row, i counted from 0 as the
//                          framework's getters count it; a cell of another kind (NULL included) or
//                          an index outside the row is an error.
// Every statement runs on the read-only connection of SqliteDatabase. Errors are raised in the
// module with the framework's message (and SQLite's reason in parentheses).

#include "framework/core/database/database_adapter_service.h"
#include "platform/script/lua_domain.h"

namespace framework {

class DatabaseLuaBinding {
 public:
  DatabaseLuaBinding() = delete;

  // Installs framework.database in `domain`; `service` must outlive the domain.
  static bool Install(platform::LuaDomain& domain, DatabaseAdapterService& service = DatabaseAdapterService::Instnace());
};

}  // namespace framework
