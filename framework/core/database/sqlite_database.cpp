/*
 * Opens a SQLite file read-only, runs statements on it under a step budget and a size cap, and
 * copies query results into a DataTable. Open configures the new connection and test-reads the
 * schema before it stores the handle, so a file that fails there leaves the object closed.
 * Statements are compiled by Prepare under SqliteReadOnlyRules, then run by ExecuteQuery or
 * ExecuteNonQuery. The count steps_ is shared with the progress callback and is zeroed before the
 * schema read, each compile and each run.
 */
#include "framework/core/database/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/core/console.h"
#include "framework/core/database/sqlite_exception.h"
#include "framework/core/database/sqlite_read_only_rules.h"

namespace framework {

static_assert(SQLITE_OK == 0 && SQLITE_ROW == 100 && SQLITE_DONE == 101 && SQLITE_INTEGER == 1 && SQLITE_FLOAT == 2 &&
              SQLITE_TEXT == 3 && SQLITE_BLOB == 4 && SQLITE_NULL == 5);

namespace {

constexpr int kProgressEvery = 1000;  // virtual-machine steps between two budget checks

constexpr const char* kNotOpen = "SQLite database is not open.";

// A WAL-mode file (format bytes 18 and 19 are 2) with no write-ahead log beside it: every committed
// page is in the file itself.
bool IsSettledWalFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[20] = {};
  // A file that cannot be read, or is shorter than 20 bytes, counts as not settled and takes the
  // plain open.
  if (!in.read(header, sizeof header)) return false;
  if (header[18] != 2 || header[19] != 2) return false;
  std::error_code ec;
  // An error while looking for the log also answers false: an immutable open would ignore commits
  // still held in a -wal file, so doubt leads to the plain open.
  return !std::filesystem::exists(path + "-wal", ec) && !ec;
}

// A file: URI naming exactly `path`, whatever it spells, with `query` after it.
std::string FileUri(const std::string& path, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  // The unsigned char keeps bytes above 127 non-negative, as isalnum requires. Whatever is outside
  // this set is escaped, since a raw ? or # would end the path and a raw % would start an escape.
  // For example ? is 0x3F: the high half is 3 and the low half 15, giving %3F.
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?" + query;
}

// The start of a query's text, for a message.
std::string Excerpt(std::string_view sql) {
  constexpr std::size_t kMost = 200;
  // Text of blanks alone gives npos, which min turns into the size, so the whole view is dropped
  // and the excerpt is empty.
  const std::size_t first = std::min(sql.find_first_not_of(" \t\r\n"), sql.size());
  sql.remove_prefix(first);
  return sql.size() <= kMost ? std::string(sql) : std::string(sql.substr(0, kMost)) + "...";
}

// Finalizes a statement on every way out unless released.
class StatementGuard {
 public:
  explicit StatementGuard(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementGuard() {
    if (stmt_) sqlite3_finalize(stmt_);
  }
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  // Hands the statement over and leaves null behind, so the destructor does nothing. ExecuteQuery
  // needs this to finalize by itself and see the result code, which the destructor discards.
  sqlite3_stmt* release() { return std::exchange(stmt_, nullptr); }

 private:
  sqlite3_stmt* stmt_;
};

void Bind(sqlite3* db, sqlite3_stmt* stmt, const std::vector<DataTable::Cell>& parameters) {
  const int wanted = sqlite3_bind_parameter_count(stmt);
  // A mismatch is refused before anything is bound. SQLite reports the highest placeholder index,
  // so a statement with ?3 alone wants three values.
  if (static_cast<size_t>(wanted) != parameters.size())
    throw SqliteException("The statement has " + std::to_string(wanted) + " placeholders but " +
                          std::to_string(parameters.size()) + " parameters were given.");
  for (int i = 0; i < wanted; ++i) {
    const auto& value = parameters[static_cast<size_t>(i)];
    int rc = SQLITE_OK;
    if (const auto* v = std::get_if<int64_t>(&value)) {
      // SQLite numbers placeholders from 1 and the vector counts from 0, hence i + 1 in each
      // branch.
      rc = sqlite3_bind_int64(stmt, i + 1, *v);
    } else if (const auto* d = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(stmt, i + 1, *d);
    } else if (const auto* t = std::get_if<std::string>(&value)) {
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not depend on the
      // caller's vector after this call.
      rc = sqlite3_bind_text64(stmt, i + 1, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (const auto* b = std::get_if<std::vector<uint8_t>>(&value)) {
      rc = sqlite3_bind_blob64(stmt, i + 1, b->data(), b->size(), SQLITE_TRANSIENT);
    } else {
      rc = sqlite3_bind_null(stmt, i + 1);
    }
    if (rc != SQLITE_OK) throw SqliteException(sqlite3_errmsg(db));
  }
}

}  // namespace

SqliteDatabase::SqliteDatabase(std::string pathDB, SqliteLimits limits) : pathDB_(std::move(pathDB)), limits_(limits) {}

SqliteDatabase::~SqliteDatabase() { Close(); }

void SqliteDatabase::Open() { Open(pathDB_); }

void SqliteDatabase::Open(const std::string& path) {
  if (IsConnectionOpen_) throw SqliteException("There is already an open connection");
  const std::string message = "Could not open database file: " + path;
  if (path.empty()) throw SqliteException(message, "no file path is configured");
  std::error_code ec;
  // SQLite accepts a zero-length file as a valid empty database, so without this check the open
  // would succeed and queries would fail later for want of tables.
  if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec)
    throw SqliteException(message, "the file is empty");

  sqlite3* db = nullptr;
  // One thread uses a connection (the main thread), so it takes no locks of its own.
  // A read-only connection to a WAL file would make its -wal and -shm files beside it. When the file
  // holds every committed page (no -wal beside it) it is opened as immutable, which reads it alone and
  // writes nothing; the stored game database is only ever replaced by a rename, never written in
  // place, so the opened file stays as it was. Any other file is opened plainly read-only, with
  // locks, so that a writer in another process is waited for (busyTimeoutMs).
  int rc = IsSettledWalFile(path)
               ? sqlite3_open_v2(FileUri(path, "immutable=1").c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr)
               : sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // The message belongs to the handle, so it is copied before the close. The handle is null when
    // SQLite could not allocate one; then only the text for the code is available, and closing
    // null does nothing.
    std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw SqliteException(message, std::move(detail));
  }
  try {
    Configure(db);
    // Reads the header and the schema now, so that a file that is not a database fails here.
    char* error = nullptr;
    // Configure has installed the progress handler by now, so the schema read is counted as well
    // and must start from zero.
    steps_ = 0;
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      std::string detail = error ? error : sqlite3_errstr(rc);
      sqlite3_free(error);
      throw SqliteException(message, std::move(detail));
    }
  } catch (...) {
    // The member _connection is not set yet, so Close would not reach this handle and it would
    // leak.
    sqlite3_close(db);
    throw;
  }
  _connection = db;
  IsConnectionOpen_ = true;
  engine::Console::Log("本地数据库已打开 = " + path);
}

void SqliteDatabase::Configure(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  // SQLite takes an int here. Capping at INT_MAX keeps a huge setting from turning negative, which
  // would switch the waiting off.
  sqlite3_busy_timeout(db, static_cast<int>(std::min<uint64_t>(limits_.busyTimeoutMs, INT_MAX)));
  char* error = nullptr;
  if (sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, &error) != SQLITE_OK) {
    std::string detail = error ? error : "PRAGMA query_only failed";
    sqlite3_free(error);
    throw SqliteException("Could not open database file: " + std::string(sqlite3_db_filename(db, "main")), detail);
  }
  // From here on the authorizer judges every statement, so the pragma above cannot be undone.
  SqliteReadOnlyRules::Install(db);
  // SQLite keeps this pointer for the callback, so the object must stay at its address while the
  // connection is open.
  sqlite3_progress_handler(db, kProgressEvery, &SqliteDatabase::Progress, this);
}

int SqliteDatabase::Progress(void* self) {
  auto* database = static_cast<SqliteDatabase*>(self);
  database->steps_ += kProgressEvery;
  // A nonzero answer makes the running statement fail with SQLITE_INTERRUPT. The budget is checked
  // only every kProgressEvery steps: with maxSteps at 2500 the count goes 1000, 2000, 3000, and
  // the third call stops it.
  return database->steps_ > database->limits_.maxSteps ? 1 : 0;
}

void SqliteDatabase::Close() {
  // Clearing the handle below makes a second Close, such as the destructor's, do nothing.
  if (_connection) sqlite3_close_v2(_connection);
  _connection = nullptr;
  IsConnectionOpen_ = false;
}

void SqliteDatabase::RequireOpen() const {
  if (!IsConnectionOpen_) throw SqliteException(kNotOpen);
}

sqlite3_stmt* SqliteDatabase::Prepare(std::string_view sql) {
  // Compiling starts from zero, and callers zero the count again before stepping, so compile work
  // is not charged to the run.
  steps_ = 0;
  return SqliteReadOnlyRules::Prepare(_connection, sql);
}

void SqliteDatabase::ExecuteNonQuery(std::string_view sql) {
  RequireOpen();
  StatementGuard stmt(Prepare(sql));
  if (!stmt.get()) return;
  steps_ = 0;
  // One step is enough, because a statement without result rows runs to completion in it.
  // SQLITE_ROW therefore marks a statement that answers rows, which is refused here.
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE) {
    const std::string detail = rc == SQLITE_ROW ? "the statement answers rows" : sqlite3_errmsg(_connection);
    throw SqliteException("Could not execute SQL statement.", detail);
  }
}

DataTable SqliteDatabase::ExecuteQuery(std::string_view sql, const std::vector<DataTable::Cell>& parameters) {
  RequireOpen();
  StatementGuard stmt(Prepare(sql));
  // With no statement to run, the answer is a table without columns or rows, not an error.
  if (!stmt.get()) return DataTable();
  sqlite3_stmt* s = stmt.get();
  // Without parameters, placeholders stay NULL.
  if (!parameters.empty()) Bind(_connection, s, parameters);

  const int n = sqlite3_column_count(s);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(s, i);
    names.emplace_back(name ? name : "");
  }
  DataTable table(std::move(names));
  size_t bytes = 0;
  steps_ = 0;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    // Each column below must append exactly one cell, NULL included: cells are stored row after
    // row, so a skipped one would shift those behind it. The row is counted only once it is full.
    DataTable::Chunk& chunk = table.NextRowChunk();
    size_t payload = 0;
    for (int i = 0; i < n; ++i) {
      switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
          DataTable::AppendInteger(chunk, sqlite3_column_int64(s, i));
          break;
        case SQLITE_FLOAT:
          DataTable::AppendFloat(chunk, sqlite3_column_double(s, i));
          break;
        case SQLITE_TEXT: {
          const unsigned char* text = sqlite3_column_text(s, i);
          // The length is asked for after the pointer, since fetching the text may convert the
          // value and change its size. A null pointer is stored as zero bytes.
          const auto size = text ? static_cast<size_t>(sqlite3_column_bytes(s, i)) : 0;
          DataTable::AppendBytes(chunk, DataTable::Kind::Text, text, size);
          payload += size;
          break;
        }
        case SQLITE_BLOB: {
          const void* blob = sqlite3_column_blob(s, i);
          const auto size = blob ? static_cast<size_t>(sqlite3_column_bytes(s, i)) : 0;
          DataTable::AppendBytes(chunk, DataTable::Kind::Blob, blob, size);
          payload += size;
          break;
        }
        default:
          DataTable::AppendNull(chunk);
          break;
      }
    }
    ++table.rowCount_;
    // A cell costs its stored size plus its text or blob bytes. With 16-byte cells, a row of three
    // columns holding one 10-byte text adds 3 * 16 + 10 = 58. The check comes after the append, so
    // the table may pass the cap by its last row before the query is abandoned.
    bytes += DataTable::StoredCellBytes(0) * static_cast<size_t>(n) + payload;
    if (bytes > limits_.maxResultBytes)
      throw SqliteException("Query result too large",
                            "the result of \"" + Excerpt(sql) + "\" passed its cap of " +
                                std::to_string(limits_.maxResultBytes) + " bytes after " +
                                std::to_string(table.rowCount_) +
                                " rows; narrow the query, or raise the cap (maxResultBytes of the database limits)");
  }
  // An interrupt alone does not prove that the budget ran out, so the step count is compared too
  // before the message blames it.
  const bool overBudget = rc == SQLITE_INTERRUPT && steps_ > limits_.maxSteps;
  // The loop ends on success and failure alike. Finalizing reports the last step's error again, so
  // a failed run is caught here and its partial table is not returned.
  if (sqlite3_finalize(stmt.release()) != SQLITE_OK) {
    throw SqliteException("Could not finalize SQL statement.",
                          overBudget ? "the statement ran past its budget of " + std::to_string(limits_.maxSteps) + " steps"
                                     : std::string(sqlite3_errmsg(_connection)));
  }
  return table;
}

void SqliteDatabase::ExecuteScript(std::string_view script) {
  size_t start = 0;
  // The bound is inclusive so that start may equal the size after a closing semicolon. For "a;"
  // the pieces are "a" and then an empty one, which is skipped; start becomes 3, past the size of
  // 2, and the loop ends.
  while (start <= script.size()) {
    size_t end = script.find(';', start);
    if (end == std::string_view::npos) end = script.size();
    const std::string_view piece = script.substr(start, end - start);
    const size_t first = piece.find_first_not_of(" \t\r\n\f\v");
    // Pieces run in order, and the first failure throws, leaving the later ones unrun.
    if (first != std::string_view::npos) ExecuteNonQuery(piece);
    start = end + 1;
  }
}

}  // namespace framework
