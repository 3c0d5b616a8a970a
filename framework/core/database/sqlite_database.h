#pragma once
// SqliteDatabase: one connection to an SQLite file, for reading only.
//
// Every connection is read-only, whatever the SQL text asks: the file is opened read-only and with
// "query_only" set, and SqliteReadOnlyRules judge every statement (an authorizer, and a refusal of any
// statement that would write). Extension loading is switched off in the connection. One statement
// runs over at most SqliteLimits::maxSteps virtual-machine steps (then it is interrupted), a query
// keeps at most SqliteLimits::maxResultBytes of cells in memory, and a file locked by a writer in
// another process is waited for up to SqliteLimits::busyTimeoutMs.
//
// A WAL-mode file is read without writing anything beside it (no -wal or -shm file is made) when
// its log has been folded back into it, as it is once its writer has closed it.
//
// Open checks that the file is an SQLite database (a missing, empty, truncated-header or foreign
// file is refused with a SqliteException); a file damaged further in fails the query that reaches
// the damage, with a SqliteException, never a crash.
//
// A file replaced while open (written under a temporary name and renamed over the old one, as the
// start-up flow stores it): the connection goes on reading the file it opened, consistently, until
// Close; the next Open reads the new file. A DataTable already returned is a copy and never changes.
//
// Main thread only; one caller at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/database/data_table.h"
#include "framework/core/database/sqlite_limits.h"

struct sqlite3;
struct sqlite3_stmt;

namespace framework {

class SqliteDatabase {
 public:
// The SQLite library spells these as macros; the names here are the same constants.
#pragma push_macro("SQLITE_OK")
#pragma push_macro("SQLITE_ROW")
#pragma push_macro("SQLITE_DONE")
#pragma push_macro("SQLITE_INTEGER")
#pragma push_macro("SQLITE_FLOAT")
#pragma push_macro("SQLITE_TEXT")
#pragma push_macro("SQLITE_BLOB")
#pragma push_macro("SQLITE_NULL")
#undef SQLITE_OK
#undef SQLITE_ROW
#undef SQLITE_DONE
#undef SQLITE_INTEGER
#undef SQLITE_FLOAT
#undef SQLITE_TEXT
#undef SQLITE_BLOB
#undef SQLITE_NULL
  static constexpr int SQLITE_OK = 0;
  static constexpr int SQLITE_ROW = 100;
  static constexpr int SQLITE_DONE = 101;
  static constexpr int SQLITE_INTEGER = 1;
  static constexpr int SQLITE_FLOAT = 2;
  static constexpr int SQLITE_TEXT = 3;
  static constexpr int SQLITE_BLOB = 4;
  static constexpr int SQLITE_NULL = 5;
#pragma pop_macro("SQLITE_OK")
#pragma pop_macro("SQLITE_ROW")
#pragma pop_macro("SQLITE_DONE")
#pragma pop_macro("SQLITE_INTEGER")
#pragma pop_macro("SQLITE_FLOAT")
#pragma pop_macro("SQLITE_TEXT")
#pragma pop_macro("SQLITE_BLOB")
#pragma pop_macro("SQLITE_NULL")

  explicit SqliteDatabase(std::string pathDB, SqliteLimits limits = {});
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Opens pathDB. Logs "本地数据库已打开 = " + path on the console. Throws "There is already an open
  // connection" when open, "Could not open database file: " + path when the file cannot be opened
  // or is not a database (detail() says why).
  void Open();
  void Open(const std::string& path);
  // Closes the connection if open; it is closed after.
  void Close();

  // Runs one statement that answers no rows. Throws "SQLite database is not open." when closed, the
  // SQLite message when it does not compile, "Could not execute SQL statement." when it does not
  // run to its end in one step (a statement that answers rows included).
  void ExecuteNonQuery(std::string_view sql);
  // Runs the first statement of `sql` and returns all its rows. `parameters` are bound to its
  // placeholders in order (NULL, integer, float, text or blob). Throws "SQLite database is not
  // open." when closed, the SQLite message when it does not compile, "Could not finalize SQL
  // statement." when it stops on an error before its end (detail() says which), "Query result too
  // large" past SqliteLimits::maxResultBytes.
  DataTable ExecuteQuery(std::string_view sql, const std::vector<DataTable::Cell>& parameters = {});
  // Runs each ";"-separated piece of `script` whose trimmed text is not empty with ExecuteNonQuery.
  void ExecuteScript(std::string_view script);

  bool IsConnectionOpen() const { return IsConnectionOpen_; }
  const std::string& pathDB() const { return pathDB_; }
  const SqliteLimits& limits() const { return limits_; }

 private:
  void RequireOpen() const;
  sqlite3_stmt* Prepare(std::string_view sql);
  void Configure(sqlite3* db);
  static int Progress(void* self);

  sqlite3* _connection = nullptr;
  bool IsConnectionOpen_ = false;
  std::string pathDB_;
  SqliteLimits limits_;
  uint64_t steps_ = 0;  // progress-handler calls of the running statement
};

}  // namespace framework
