/*
 * Checks that game databases are opened and queried strictly for reading, against real files that
 * the sqlite3 tool builds in a temporary folder. Most tests follow one path: make a file from SQL,
 * open it through SqliteDatabase, run queries, then compare the rows, the error texts or the bytes
 * and names left on disk. Failures are compared as text through one helper that turns a thrown
 * SqliteException into its message. The tests of the read-only rules work on a raw in-memory
 * connection instead, so that each layer can be tried without the other.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/database/data_table_cast_error.h"
#include "framework/core/database/sqlite_database.h"
#include "framework/core/database/sqlite_exception.h"
#include "framework/core/database/sqlite_read_only_rules.h"
#include "tests/framework/console_capture.h"
#include "tests/framework/database/sqlite_tool.h"
#include "tests/platform/net/child_process.h"
#include "tests/support/watchdog.h"

namespace framework {
namespace {

namespace fs = std::filesystem;
using Cell = DataTable::Cell;

// The rows cover the storage kinds: an integer too large for 32 bits, a whole number in a REAL
// column, a blob with a zero byte, an empty blob and NULL. Later tests count on exactly two rows
// and five columns.
constexpr const char* kKinds = R"(
CREATE TABLE kinds(i INTEGER, r REAL, t TEXT, b BLOB, n);
INSERT INTO kinds VALUES (-9000000000, 3, 'two\nwords', x'00FF10', NULL);
INSERT INTO kinds VALUES (42, 1.5, '中文', x'', NULL);
CREATE INDEX kinds_by_i ON kinds(i);
)";

// The message of the SqliteException `run` throws ("" when it throws none).
template <typename F>
std::string ErrorOf(F&& run, std::string* detail = nullptr) {
  // Only SqliteException is caught, so another exception type escapes and fails the test. `detail`
  // is written only on a throw; after a quiet run it still holds its earlier text.
  try {
    run();
  } catch (const SqliteException& e) {
    if (detail) *detail = e.detail();
    return e.what();
  }
  return "";
}

class SqliteDatabaseTest : public dbtest::SqliteFixture {};

TEST_F(SqliteDatabaseTest, QueryReadsEveryCellByItsKind) {
  SqliteDatabase db(MakeDatabase("kinds.db", kKinds).string());
  db.Open();
  // The alias shows that column names come from the query and not from the table. Ordering by
  // rowid keeps the rows in the order of insertion.
  DataTable table = db.ExecuteQuery("SELECT i, r, t, b, n AS absent FROM kinds ORDER BY rowid");
  EXPECT_EQ(table.Columns(), (std::vector<std::string>{"i", "r", "t", "b", "absent"}));
  ASSERT_EQ(table.RowCount(), 2u);
  ASSERT_TRUE(table.Read());
  EXPECT_EQ(table.GetLong(0), -9000000000);
  EXPECT_EQ(table.GetDouble(1), 3.0) << "a whole number in a REAL column is a float";
  EXPECT_EQ(table.GetString(2), "two\nwords");
  EXPECT_EQ(table.GetBytes(3), (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
  EXPECT_TRUE(table.IsNull(4));
  ASSERT_TRUE(table.Read());
  EXPECT_EQ(table.GetInt(0), 42);
  EXPECT_EQ(table.GetFloat(1), 1.5f);
  EXPECT_EQ(table.GetString(2), "中文");
  EXPECT_TRUE(table.GetBytes(3).empty());
  // The getters go by the kind of the stored cell and do not convert: 1.5 is not cut to 1, and 42
  // is not widened to 42.0.
  EXPECT_THROW(table.GetInt(1), DataTableCastError) << "GetInt on a float cell";
  EXPECT_THROW(table.GetFloat(0), DataTableCastError) << "GetFloat on an integer cell";
  EXPECT_FALSE(table.Read());

  // A query without rows still knows its columns, so callers can tell an empty result from a
  // missing column.
  DataTable none = db.ExecuteQuery("SELECT i FROM kinds WHERE 0");
  EXPECT_EQ(none.Columns(), std::vector<std::string>{"i"});
  EXPECT_FALSE(none.Read());
  EXPECT_FALSE(none.HasRows());
}

TEST_F(SqliteDatabaseTest, ParametersAreBoundNeverSpliced) {
  SqliteDatabase db(MakeDatabase("kinds.db", kKinds).string());
  db.Open();
  // Parameters fill the placeholders from left to right. Only the second row has this text, and
  // its r of 1.5 is above 1.0, hence one row.
  EXPECT_EQ(db.ExecuteQuery("SELECT i FROM kinds WHERE t = ? AND r > ?", {Cell{std::string("中文")}, Cell{1.0}}).RowCount(), 1u);
  // Bound, the quotes are plain characters of one value that matches nothing. Pasted into the SQL
  // they would make the condition true for both rows.
  EXPECT_EQ(db.ExecuteQuery("SELECT i FROM kinds WHERE t = ?", {Cell{std::string("x' OR '1'='1")}}).RowCount(), 0u);
  // An empty Cell is bound as NULL. IS matches NULL with NULL, and n is NULL in both rows; with =
  // the answer would be no rows.
  EXPECT_EQ(db.ExecuteQuery("SELECT i FROM kinds WHERE n IS ?", {Cell{}}).RowCount(), 2u);
  EXPECT_EQ(db.ExecuteQuery("SELECT i FROM kinds WHERE t = ?").RowCount(), 0u) << "an unbound placeholder is NULL";
  // The count is checked one way only: too many parameters are an error, while too few leave
  // NULLs, as the line before shows.
  EXPECT_EQ(ErrorOf([&] { db.ExecuteQuery("SELECT ?", {Cell{int64_t{1}}, Cell{int64_t{2}}}); }),
            "The statement has 1 placeholders but 2 parameters were given.");
}

TEST_F(SqliteDatabaseTest, OpeningAndStateErrorsUseTheirMessages) {
  const fs::path file = MakeDatabase("kinds.db", kKinds);
  SqliteDatabase db(file.string());
  // The unary plus turns each lambda into a plain function pointer; without it the three would
  // have different types and could not share one braced list.
  for (auto run : {+[](SqliteDatabase& d) { d.ExecuteQuery("SELECT 1"); }, +[](SqliteDatabase& d) { d.ExecuteNonQuery("SELECT 1"); },
                   +[](SqliteDatabase& d) { d.ExecuteScript("SELECT 1;"); }})
    EXPECT_EQ(ErrorOf([&] { run(db); }), "SQLite database is not open.");

  // The capture must exist before Open, since the log line checked below is written during that
  // call.
  frameworktest::ConsoleCapture console;
  db.Open();
  EXPECT_TRUE(db.IsConnectionOpen());
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_EQ(console.lines()[0].text, "本地数据库已打开 = " + file.string());
  EXPECT_EQ(console.lines()[0].channel, engine::LogChannel::Normal);
  EXPECT_EQ(ErrorOf([&] { db.Open(); }), "There is already an open connection");
  EXPECT_EQ(ErrorOf([&] { db.Open(file.string()); }), "There is already an open connection");
  EXPECT_TRUE(db.IsConnectionOpen()) << "the refused open leaves the first connection working";
  EXPECT_EQ(db.ExecuteQuery("SELECT count(*) FROM kinds").RowCount(), 1u);

  // For SQL that does not compile, SQLite's own text becomes the message, without a prefix.
  EXPECT_EQ(ErrorOf([&] { db.ExecuteQuery("SELECT * FROM nowhere"); }), "no such table: nowhere");
  EXPECT_EQ(ErrorOf([&] { db.ExecuteNonQuery("SELEC 1"); }), "near \"SELEC\": syntax error");
  // This statement compiles but yields rows, which ExecuteNonQuery treats as a failure.
  EXPECT_EQ(ErrorOf([&] { db.ExecuteNonQuery("SELECT i FROM kinds"); }), "Could not execute SQL statement.");
  EXPECT_EQ(db.ExecuteQuery("  -- nothing but a comment\n").RowCount(), 0u);

  // The second Close has nothing left to close and must be harmless.
  db.Close();
  db.Close();
  EXPECT_FALSE(db.IsConnectionOpen());
  EXPECT_EQ(ErrorOf([&] { db.ExecuteQuery("SELECT 1"); }), "SQLite database is not open.");
  // Open without an argument goes back to the path given to the constructor.
  db.Open();
  EXPECT_TRUE(db.IsConnectionOpen()) << "a closed connection opens again";
}

TEST_F(SqliteDatabaseTest, ScriptRunsEachNonEmptyPieceOnly) {
  SqliteDatabase db(MakeDatabase("kinds.db", kKinds).string());
  db.Open();
  // Each SELECT has WHERE 0 so that it yields no row. The piece made of white space between the
  // semicolons is skipped.
  EXPECT_NO_THROW(db.ExecuteScript("SELECT 1 WHERE 0; \n\t ;SELECT 2 WHERE 0;"));
  EXPECT_NO_THROW(db.ExecuteScript(""));
  // The piece after the empty one runs: its fault surfaces.
  EXPECT_EQ(ErrorOf([&] { db.ExecuteScript("SELECT 1 WHERE 0;;SELECT * FROM missing;"); }), "no such table: missing");
}

// SQL a hostile module might pass. None may change a file, create one, or reach another database.
TEST_F(SqliteDatabaseTest, HostileSqlCanOnlyRead) {
  const fs::path file = MakeDatabase("kinds.db", kKinds);
  const fs::path other = MakeDatabase("prefs.db", "CREATE TABLE secret(v); INSERT INTO secret VALUES('pin');");
  // The bytes are taken before the first open and compared after the last close, so a change made
  // at any point between shows up.
  const std::string before = dbtest::ReadBytes(file);
  const std::string d = dir().string();
  const std::vector<std::string> hostile = {
      "INSERT INTO kinds(i) VALUES (1)",
      "UPDATE kinds SET i = 0",
      "DELETE FROM kinds",
      "DROP TABLE kinds",
      "CREATE TABLE more(a)",
      "CREATE TEMP TABLE scratch(a)",
      "CREATE TEMP VIEW v AS SELECT 1",
      "ALTER TABLE kinds ADD COLUMN z",
      "CREATE INDEX ix ON kinds(i)",
      "REINDEX",
      "ANALYZE",
      "BEGIN IMMEDIATE",
      "SAVEPOINT s",
      "ATTACH '" + d + "/fresh.db' AS fresh",
      "ATTACH '" + other.string() + "' AS prefs",
      "VACUUM",
      "VACUUM INTO '" + d + "/copy.db'",
      "SELECT load_extension('libm.so.6')",
      "SELECT load_extension('libm.so.6', 'sqrt')",
      "PRAGMA query_only = 0",
      "PRAGMA query_only = OFF",
      "PRAGMA writable_schema = 1",
      "PRAGMA temp_store_directory = '" + d + "'",
      "PRAGMA journal_mode = DELETE",
      "PRAGMA user_version = 7",
      "PRAGMA integrity_check",
      "SELECT * FROM pragma_integrity_check",
  };
  SqliteDatabase db(file.string());
  db.Open();
  // All texts run on one connection through both entry points, so a setting that slipped through
  // would still be in force for the checks after the loop.
  for (const auto& sql : hostile) {
    std::string detail;
    ErrorOf([&] { db.ExecuteQuery(sql); }, &detail);
    SCOPED_TRACE(sql);
    EXPECT_NE(ErrorOf([&] { db.ExecuteQuery(sql); }), "");
    EXPECT_NE(ErrorOf([&] { db.ExecuteNonQuery(sql); }), "");
  }
  // Only the first statement of a text runs.
  EXPECT_NO_THROW(db.ExecuteQuery("SELECT 1; DROP TABLE kinds"));

  // Both rows are still there, so neither the DELETE nor the DROP placed behind a semicolon took
  // effect.
  DataTable rows = db.ExecuteQuery("SELECT count(*) FROM kinds");
  ASSERT_TRUE(rows.Read());
  EXPECT_EQ(rows.GetLong(0), 2);
  DataTable queryOnly = db.ExecuteQuery("PRAGMA query_only");
  ASSERT_TRUE(queryOnly.Read());
  EXPECT_EQ(queryOnly.GetLong(0), 1);
  EXPECT_EQ(db.ExecuteQuery("PRAGMA table_info(kinds)").RowCount(), 5u) << "introspection still reads";
  EXPECT_EQ(db.ExecuteQuery("PRAGMA user_version").RowCount(), 1u);
  db.Close();

  EXPECT_EQ(dbtest::ReadBytes(file), before);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir())) files.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted first. Each database has its
  // .sql script beside it; fresh.db, copy.db or a journal would be an extra name.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"kinds.db", "kinds.db.sql", "prefs.db", "prefs.db.sql"}));
}

TEST_F(SqliteDatabaseTest, MissingOrDamagedFilesAreErrorsNotCrashes) {
  // Enough rows for several pages, so that a cut file still has a valid first page.
  const fs::path good = MakeDatabase("good.db",
                                     "CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT);"
                                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 2000)"
                                     " INSERT INTO big SELECT x, printf('value %08d', x) FROM c;");
  const std::string bytes = dbtest::ReadBytes(good);
  // The cuts below rely on this size: at 4096 bytes a page, more than 16384 bytes is over four
  // pages, so keeping one page or half the file loses table data. The cut at 60 bytes falls inside
  // SQLite's 100-byte header.
  ASSERT_GT(bytes.size(), 16384u);
  // Each must fail, at the open or at the first query that reaches the damage, with a message.
  const std::vector<std::pair<const char*, std::string>> damages = {
      {"empty", ""},
      {"garbage", std::string(8192, 'x')},
      {"text file", "CREATE TABLE tips(id INTEGER);\n"},
      {"cut inside the header", bytes.substr(0, 60)},
      {"cut after the first page", bytes.substr(0, 4096)},
      {"cut in the middle", bytes.substr(0, bytes.size() / 2)},
      {"header overwritten", std::string(16, '\0') + bytes.substr(16)},
  };
  // Every case reuses one path; the database object lives inside the loop body, so its connection
  // is gone before the next content is written.
  for (const auto& [name, content] : damages) {
    SCOPED_TRACE(name);
    const fs::path file = dir() / "damaged.db";
    dbtest::WriteBytes(file, content);
    SqliteDatabase db(file.string());
    std::string detail;
    const std::string openError = ErrorOf([&] { db.Open(); }, &detail);
    // SQLite may notice damage at the open or only when it reads the page, so both outcomes are
    // allowed. A refused open must give the fixed message, a detail and no connection.
    if (!openError.empty()) {
      EXPECT_EQ(openError, "Could not open database file: " + file.string());
      EXPECT_FALSE(detail.empty());
      EXPECT_FALSE(db.IsConnectionOpen());
      continue;
    }
    // The sum has to visit every row, so it reaches damage in later pages. The second pass shows
    // that a failed query does not make the next one appear to work.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_NE(ErrorOf([&] { db.ExecuteQuery("SELECT sum(length(v)) FROM big"); }, &detail), "");
      EXPECT_NE(detail, "");
    }
  }

  const fs::path missing = dir() / "absent" / "wenli_b.dll";
  SqliteDatabase db(missing.string());
  EXPECT_EQ(ErrorOf([&] { db.Open(); }), "Could not open database file: " + missing.string());
  EXPECT_FALSE(fs::exists(missing)) << "opening never creates the file";
  SqliteDatabase noPath("");
  EXPECT_EQ(ErrorOf([&] { noPath.Open(); }), "Could not open database file: ");
}

TEST_F(SqliteDatabaseTest, FileReplacedWhileOpenIsReadAsOpenedUntilReopened) {
  const fs::path file = MakeDatabase("wenli_b.dll", "CREATE TABLE tips(text TEXT); INSERT INTO tips VALUES('old');");
  const fs::path next = MakeDatabase("next.db", "CREATE TABLE tips(text TEXT); INSERT INTO tips VALUES('new'), ('newer');");
  SqliteDatabase db(file.string());
  db.Open();
  DataTable before = db.ExecuteQuery("SELECT text FROM tips");
  // The rename gives the path to another file, while the open connection keeps its handle on the
  // old one. Its reads therefore stay consistent until Close and Open look the path up again.
  fs::rename(next, file);  // how the start-up flow stores a new download
  DataTable during = db.ExecuteQuery("SELECT text FROM tips");
  ASSERT_TRUE(during.Read());
  EXPECT_EQ(during.GetString(0), "old");
  EXPECT_EQ(during.RowCount(), 1u);
  db.Close();
  db.Open();
  EXPECT_EQ(db.ExecuteQuery("SELECT text FROM tips").RowCount(), 2u);
  // This table was filled before the rename and is first read after the connection was closed and
  // reopened, so it cannot depend on either.
  ASSERT_TRUE(before.Read());
  EXPECT_EQ(before.GetString(0), "old") << "a result is a copy";

  // Bytes changed under an open connection (not how the game stores it) fail the next query cleanly.
  dbtest::WriteBytes(file, std::string(fs::file_size(file), 'x'));
  // Here the file was rewritten in place and not renamed, so the open connection does meet the new
  // bytes.
  EXPECT_NE(ErrorOf([&] { db.ExecuteQuery("SELECT text FROM tips"); }), "");
}

TEST_F(SqliteDatabaseTest, RunawayQueriesStopAtTheirLimits) {
  const fs::path file = MakeDatabase("kinds.db", kKinds);
  // Without its limits each query below runs for ever: fail in seconds instead.
  testsupport::Watchdog deadline(std::chrono::seconds(20));  // a runaway query
  // The limits are small enough to be hit quickly: 2000000 steps for each statement and 256 * 1024
  // = 262144 bytes for each result.
  SqliteDatabase db(file.string(), SqliteLimits{.maxSteps = 2'000'000, .maxResultBytes = 256 * 1024});
  db.Open();
  std::string detail;
  // The count never produces a row, so the size limit cannot end this query; only the step budget
  // can.
  EXPECT_EQ(ErrorOf([&] { db.ExecuteQuery("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c"); },
                    &detail),
            "Could not finalize SQL statement.");
  EXPECT_EQ(detail, "the statement ran past its budget of 2000000 steps");
  // This one yields a row for every number, so its result passes 262144 bytes before the steps run
  // out.
  const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x, 'padding' FROM c";
  // The text is sent with a line break and spaces in front, yet the detail must quote it without
  // them.
  EXPECT_EQ(ErrorOf([&] { db.ExecuteQuery("\n  " + endless); }, &detail), "Query result too large");
  // The caller learns which query it was and what to raise.
  EXPECT_NE(detail.find("\"" + endless + "\""), std::string::npos) << detail;
  EXPECT_NE(detail.find("262144 bytes"), std::string::npos) << detail;
  EXPECT_NE(detail.find("maxResultBytes"), std::string::npos) << detail;
  // The connection works on after a stopped query, and a long result reads back row for row.
  DataTable fine = db.ExecuteQuery(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 5000) SELECT x, 'row ' || x FROM c");
  // The first query used up its 2000000 steps, so this result also shows that the budget starts
  // anew for each statement.
  ASSERT_EQ(fine.RowCount(), 5000u);
  for (int64_t x = 1; fine.Read(); ++x) {
    ASSERT_EQ(fine.GetLong(0), x);
    ASSERT_EQ(fine.GetString(1), "row " + std::to_string(x));
  }
}

// Each layer of the read-only rules refuses writes on its own, on a connection that could write.
TEST(SqliteReadOnlyRulesTest, EachLayerAloneRefusesWrites) {
  const std::vector<std::string> writes = {
      "INSERT INTO t VALUES (1)",      "UPDATE t SET a = 2",       "DELETE FROM t",
      "DROP TABLE t",                  "CREATE TABLE u(a)",        "CREATE INDEX ix ON t(a)",
      "ALTER TABLE t ADD COLUMN b",    "REPLACE INTO t VALUES (3)", "INSERT INTO t SELECT 4",
  };
  for (bool authorizer : {true, false}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The table is made before the rules are installed, because the authorizer would refuse this
    // CREATE as well.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(a)", nullptr, nullptr, nullptr), SQLITE_OK);
    if (authorizer) SqliteReadOnlyRules::Install(db);
    for (const auto& sql : writes) {
      SCOPED_TRACE((authorizer ? "authorizer: " : "statement check: ") + sql);
      if (authorizer) {
        // The authorizer alone: the raw compile is refused.
        sqlite3_stmt* stmt = nullptr;
        // SQLite asks the authorizer while it compiles, so the refusal arrives before anything
        // could run. The statement stays null then, and finalizing null does nothing.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_AUTH);
        sqlite3_finalize(stmt);
      } else {
        // The statement check alone: the compile works, the rules refuse the statement.
        EXPECT_EQ(ErrorOf([&] { sqlite3_finalize(SqliteReadOnlyRules::Prepare(db, sql)); }),
                  "The statement would write to the game database, which is read-only.");
      }
    }
    sqlite3_stmt* read = SqliteReadOnlyRules::Prepare(db, "SELECT a FROM t");
    EXPECT_NE(read, nullptr) << "reads pass both layers";
    // Finalizing comes first: sqlite3_close refuses to close a connection that still has
    // statements.
    sqlite3_finalize(read);
    sqlite3_close(db);
  }
}

// A writer in another process holds the file's lock (rollback journal): a read waits for it and
// then sees the writer's commit, instead of failing with "database is locked".
TEST_F(SqliteDatabaseTest, AReadWaitsForAWriterInAnotherProcess) {
  const fs::path file = MakeDatabase("locked.db", "PRAGMA journal_mode=DELETE; CREATE TABLE tips(v); INSERT INTO tips VALUES('old');");
  const fs::path script = dir() / "writer.sql";
  // The recursive count holds the exclusive lock for a while after the insert.
  dbtest::WriteBytes(script,
                     "BEGIN EXCLUSIVE;\nINSERT INTO tips VALUES('new');\n"
                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 3000000) SELECT count(*) FROM c;\n"
                     "COMMIT;\n");
  // The wait of up to 60 seconds must outlast the writer's long count, or the read would give up
  // while the lock is still held.
  SqliteDatabase db(file.string(), SqliteLimits{.busyTimeoutMs = 60'000});
  db.Open();
  nettest::ChildProcess writer;
  // The tool's path can be dereferenced because the fixture skips the test when there is none.
  // With -bail the tool stops at an SQL error and exits with a nonzero code, which the last check
  // would catch.
  ASSERT_TRUE(writer.Start({*dbtest::FindSqlite3(), "-bail", file.string(), ".read " + script.string()}));
  const fs::path journal = file.string() + "-journal";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The journal appears once the writer starts changing the file under its exclusive lock, so
  // waiting for it makes the read begin while the lock is held. The time limit keeps a writer that
  // failed to start from hanging the test.
  while (!fs::exists(journal) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(fs::exists(journal)) << "the writer never took its lock";
  std::string detail;
  DataTable rows;
  EXPECT_EQ(ErrorOf([&] { rows = db.ExecuteQuery("SELECT v FROM tips ORDER BY rowid"); }, &detail), "") << detail;
  // A read that slipped in before the commit would have found only 'old'.
  EXPECT_EQ(rows.RowCount(), 2u) << "the read ran after the writer's commit";
  EXPECT_EQ(writer.Wait(), 0);
}

// A WAL-mode database (its log folded back, as its writer leaves it) is read without making a -wal
// or -shm file beside it, while open or after.
TEST_F(SqliteDatabaseTest, AWalFileIsReadWithoutWritingBesideIt) {
  const fs::path file = MakeDatabase("wal.db", "PRAGMA journal_mode=WAL; CREATE TABLE tips(v); INSERT INTO tips VALUES('a'), ('b');");
  const std::string before = dbtest::ReadBytes(file);
  auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir())) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<std::string> alone = {"wal.db", "wal.db.sql"};
  // This must hold before the open, or a log left by the tool would be blamed on the reader.
  ASSERT_EQ(names(), alone) << "the sqlite3 tool left its log";
  SqliteDatabase db(file.string());
  db.Open();
  // The folder is listed after a query and not just after Open, since SQLite sets up its WAL files
  // when it first reads the database.
  EXPECT_EQ(db.ExecuteQuery("SELECT v FROM tips").RowCount(), 2u);
  EXPECT_EQ(names(), alone) << "while open";
  db.Close();
  EXPECT_EQ(names(), alone) << "after closing";
  EXPECT_EQ(dbtest::ReadBytes(file), before);
}

}  // namespace
}  // namespace framework
