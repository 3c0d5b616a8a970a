#pragma once
// SqliteReadOnlyRules: the two layers that keep a game-database connection to reading, each of which
// holds on its own:
//   Install() sets an authorizer that lets a statement read tables, call functions (but not
//   load_extension) and run the introspection pragmas and the read forms of a few setting pragmas,
//   and refuses everything else at compile time: writes of any database, main or temporary, ATTACH,
//   VACUUM (INTO), setting pragmas, transaction control.
//   Prepare() compiles a statement and refuses one that would write, whatever the authorizer said.

#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace framework {

class SqliteReadOnlyRules {
 public:
  // The authorizer on `db`; from then on every statement compiled on it is judged.
  static void Install(sqlite3* db);
  // Compiles the first statement of `sql`: null for a text without one (blank, or only a comment).
  // Throws SqliteException with SQLite's message when it does not compile (an authorizer's refusal
  // is "not authorized"), and "The statement would write to the game database, which is
  // read-only." for a statement that writes.
  static sqlite3_stmt* Prepare(sqlite3* db, std::string_view sql);

 private:
  static int Authorize(void* unused, int action, const char* a, const char* b, const char* c, const char* d);
};

}  // namespace framework
