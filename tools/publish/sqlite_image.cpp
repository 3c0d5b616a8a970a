/*
 * Turns SQL text into database bytes by way of a temporary file: SQLite runs the script and
 * compacts the result, then the closed file is read back whole and deleted.
 */
#include "tools/publish/sqlite_image.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace tools {

bool BuildSqliteImage(const std::string& script, std::string& bytes, std::string& error) {
  std::random_device rd;
  // Process id plus a random number keeps concurrent runs off each other's file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("zeph-publish-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + ".db");
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  if (ok) {
    char* message = nullptr;
    // One transaction for speed; the script may also hold its own BEGIN/COMMIT.
    ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) error = std::string("database script: ") + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    // Autocommit is 0 while a BEGIN has no matching COMMIT; VACUUM would fail inside that
    // transaction, and closing would roll its changes back.
    if (ok && sqlite3_get_autocommit(db) == 0) {
      ok = false;
      error = "database script: a transaction is left open";
    }
    if (ok && sqlite3_exec(db, "VACUUM;", nullptr, nullptr, nullptr) != SQLITE_OK) {
      ok = false;
      error = std::string("database vacuum: ") + sqlite3_errmsg(db);
    }
  } else {
    error = "cannot create a database file in " + path.parent_path().string();
  }
  // Also needed after a failed open, which can still leave a handle to release; null is a no-op.
  sqlite3_close(db);
  if (ok) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    bytes = s.str();
    ok = !bytes.empty();
    if (!ok) error = "the database file is empty";
  }
  // Reached on failure too; the error_code overloads keep a missing file or journal from throwing
  // or changing the result.
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(path.string() + "-journal", ec);
  return ok;
}

}  // namespace tools
