#include "framework/core/database/sqlite_read_only_rules.h"

#include <sqlite3.h>
#include <strings.h>

#include <climits>
#include <cstddef>

#include "framework/core/database/sqlite_exception.h"

namespace framework {
namespace {

// Introspection pragmas; they may name a table or an index.
constexpr const char* kIntrospectionPragmas[] = {
    "table_info", "table_xinfo", "table_list", "index_list", "index_info", "index_xinfo", "foreign_key_list",
    "database_list", "collation_list", "function_list", "module_list", "pragma_list"};
// Pragmas that may be read (but not set).
constexpr const char* kReadablePragmas[] = {"user_version", "schema_version", "application_id", "encoding", "page_count",
                                            "page_size", "freelist_count", "data_version", "query_only"};

template <std::size_t N>
bool Among(const char* name, const char* const (&names)[N]) {
  if (name == nullptr) return false;
  for (const char* candidate : names)
    if (strcasecmp(name, candidate) == 0) return true;
  return false;
}

}  // namespace

void SqliteReadOnlyRules::Install(sqlite3* db) { sqlite3_set_authorizer(db, &SqliteReadOnlyRules::Authorize, nullptr); }

int SqliteReadOnlyRules::Authorize(void*, int action, const char* a, const char* b, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      return b != nullptr && strcasecmp(b, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
      if (Among(a, kIntrospectionPragmas)) return SQLITE_OK;
      return b == nullptr && Among(a, kReadablePragmas) ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

sqlite3_stmt* SqliteReadOnlyRules::Prepare(sqlite3* db, std::string_view sql) {
  // The length is passed as an int. A larger size could turn negative, which SQLite takes as "read
  // up to the first NUL", and a string_view need not have one.
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) throw SqliteException("SQL text too long");
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    throw SqliteException(sqlite3_errmsg(db));
  }
  if (stmt != nullptr && !sqlite3_stmt_readonly(stmt)) {
    sqlite3_finalize(stmt);
    throw SqliteException("The statement would write to the game database, which is read-only.");
  }
  return stmt;
}

}  // namespace framework
