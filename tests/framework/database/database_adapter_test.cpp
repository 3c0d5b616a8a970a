/*
 * Runs the database service and its SQLite adapter against real files made for each test. The
 * service must be configured with its folders, then InitData creates a closed connection,
 * OpenDatabase opens it, Query runs a statement and Read steps through the result for the getters.
 * Closing drops the connection, so InitData has to run again before the next open. The tests walk
 * this order and also break it, to pin down which calls throw and which do nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "framework/core/database/data_table_cast_error.h"
#include "framework/core/database/database_adapter_service.h"
#include "framework/core/database/database_sqlite_adapter.h"
#include "framework/core/database/sqlite_exception.h"
#include "tests/framework/database/sqlite_tool.h"

namespace framework {
namespace {

namespace fs = std::filesystem;

// In this raw string the \n reaches SQLite as two characters, which SQL text keeps as they are;
// the line break seen by the tests is made by GetString. The NULL note in row 1 is there for the
// cast error check.
constexpr const char* kTips = R"(
CREATE TABLE tips(id INTEGER PRIMARY KEY, lang TEXT, text TEXT, weight REAL, note TEXT);
INSERT INTO tips VALUES (1, 'en_us', 'Tap to serve', 0.5, NULL);
INSERT INTO tips VALUES (2, 'en_us', 'Left half\nright half', 1.25, 'two lines');
)";

// With no authoring folder given, the adapter uses the stored file of the data folder.
DatabaseConfig Folders(fs::path data, fs::path authoring = {}) {
  DatabaseConfig config;
  config.dataFolder = std::move(data);
  config.authoringDataFolder = std::move(authoring);
  return config;
}

class DatabaseAdapterTest : public dbtest::SqliteFixture {
 protected:
  void SetUp() override {
    dbtest::SqliteFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so this one must look for it
    // before it makes a database.
    if (IsSkipped()) return;
    fs::create_directories(dir() / "data");
    // The adapter expects this file name in the data folder; a test that configures that folder
    // needs no further path.
    stored_ = MakeDatabase("data/wenli_b.dll", kTips);
  }
  fs::path stored_;
};

TEST_F(DatabaseAdapterTest, OpensTheStoredFileOfTheDataFolderAndReadsRowByRow) {
  DatabaseAdapterService service;
  service.Configure(Folders(dir() / "data"));
  service.OpenDatabase("ignored");  // no adapter yet: nothing happens
  service.CloseDatabase();
  // Without an adapter, opening and closing are ignored, but a query or a read would have no
  // result to give and throws.
  EXPECT_THROW(service.Query("SELECT 1"), SqliteException);
  EXPECT_THROW(service.Read(), SqliteException);

  service.InitData(SqlDBAdapterDataType::Sqlite);
  EXPECT_EQ(service.SqlType(), SqlDBAdapterDataType::Sqlite);
  auto* adapter = dynamic_cast<DatabaseSqliteAdapter*>(service.databaseAdapter());
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->databasePath(), stored_.string());
  EXPECT_FALSE(adapter->database()->IsConnectionOpen()) << "InitData makes the connection, closed";
  // Once an adapter exists, reading before a query is an ordinary "no row" and no longer an
  // exception.
  EXPECT_FALSE(service.Read()) << "no query yet: no row";

  // The name does not choose the file: the path was fixed by InitData, and the stored file is
  // opened whatever is passed here.
  service.OpenDatabase("RnDatabase.db");
  service.Query("SELECT id, lang, text, weight, note FROM tips ORDER BY id");
  ASSERT_TRUE(service.Read());
  // The value 1 fits every integer width, so the four getters must agree.
  EXPECT_EQ(service.GetInt(0), 1);
  EXPECT_EQ(service.GetByte(0), 1);
  EXPECT_EQ(service.GetShort(0), 1);
  EXPECT_EQ(service.GetLong(0), 1);
  EXPECT_EQ(service.GetString(2), "Tap to serve");
  EXPECT_EQ(service.GetFloat(3), 0.5f);
  EXPECT_THROW(service.GetString(4), DataTableCastError) << "a NULL cell is no text";
  ASSERT_TRUE(service.Read());
  EXPECT_EQ(service.GetString(2), "Left half\nright half");
  EXPECT_EQ(service.GetString(4), "two lines");
  // Five columns were selected, so 4 is the last valid index.
  EXPECT_THROW(service.GetInt(5), std::out_of_range);
  EXPECT_FALSE(service.Read());

  // Each query replaces the last; a failed one leaves no result.
  service.Query("SELECT text FROM tips WHERE id = 2");
  ASSERT_TRUE(service.Read());
  EXPECT_EQ(service.GetString(0), "Left half\nright half");
  // The previous result is dropped even though the new query fails. Otherwise a caller that
  // ignored the error would go on reading rows of the older query.
  EXPECT_THROW(service.Query("SELECT * FROM absent"), SqliteException);
  EXPECT_FALSE(service.Read());
  EXPECT_THROW(service.GetString(0), std::out_of_range);
}

TEST_F(DatabaseAdapterTest, CloseForgetsTheConnectionUntilInitDataRunsAgain) {
  DatabaseAdapterService service;
  service.Configure(Folders(dir() / "data"));
  service.InitData(SqlDBAdapterDataType::Sqlite);
  service.OpenDatabase("");
  // Opening an open connection is an error, not a silent second open.
  EXPECT_THROW(service.OpenDatabase(""), SqliteException);
  service.CloseDatabase();
  EXPECT_FALSE(service.IsOpen());
  try {
    service.Query("SELECT 1");
    FAIL();
  } catch (const SqliteException& e) {
    EXPECT_STREQ(e.what(), "SQLite database is not open.");
  }
  // After a close there is no connection left to open, so this throws although the file is still
  // there.
  EXPECT_THROW(service.OpenDatabase(""), SqliteException);
  service.InitData(SqlDBAdapterDataType::Sqlite);
  service.OpenDatabase("");
  service.Query("SELECT count(*) FROM tips");
  ASSERT_TRUE(service.Read());
  EXPECT_EQ(service.GetInt(0), 2);

  // A second InitData replaces an open adapter with a fresh, closed one.
  service.InitData(SqlDBAdapterDataType::Sqlite);
  EXPECT_FALSE(service.IsOpen());
  service.OpenDatabase("");
  EXPECT_TRUE(service.IsOpen());
}

TEST_F(DatabaseAdapterTest, TheAuthoringCopyIsOpenedOnlyInADevelopmentSetting) {
  fs::create_directories(dir() / "authoring" / "Res" / "DataBase");
  // Both databases exist here. The id 9 occurs only in the authoring copy, so the row read below
  // shows which file was opened.
  const fs::path authoring = MakeDatabase("authoring/Res/DataBase/RnDatabase.db",
                                          "CREATE TABLE tips(id INTEGER, lang TEXT, text TEXT); INSERT INTO tips VALUES (9, 'en_us', 'draft');");
  DatabaseAdapterService service;
  service.Configure(Folders(dir() / "data", dir() / "authoring"));
  service.InitData(SqlDBAdapterDataType::Sqlite);
  // The cast to a reference throws if the adapter is of another type, so a wrong one cannot go
  // unnoticed.
  EXPECT_EQ(dynamic_cast<DatabaseSqliteAdapter&>(*service.databaseAdapter()).databasePath(), authoring.string());
  service.OpenDatabase("");
  service.Query("SELECT id FROM tips");
  ASSERT_TRUE(service.Read());
  EXPECT_EQ(service.GetInt(0), 9);

  DatabaseAdapterService unconfigured;
  // InitData succeeds without any folder; the missing path comes to light only on opening.
  unconfigured.InitData(SqlDBAdapterDataType::Sqlite);
  EXPECT_THROW(unconfigured.OpenDatabase(""), SqliteException) << "no folder, no file";
}

// No database file is used, so this test needs no fixture. Selecting Mysql is remembered but
// creates no adapter, and a getter then throws as it does before InitData.
TEST(DatabaseAdapterService, MysqlHasNoAdapterAndTheSingletonResets) {
  DatabaseAdapterService service;
  service.InitData(SqlDBAdapterDataType::Mysql);
  EXPECT_EQ(service.SqlType(), SqlDBAdapterDataType::Mysql);
  EXPECT_EQ(service.databaseAdapter(), nullptr);
  EXPECT_THROW(service.GetInt(0), SqliteException);

  DatabaseAdapterService::Instnace().InitData(SqlDBAdapterDataType::Sqlite);
  EXPECT_NE(DatabaseAdapterService::Instnace().databaseAdapter(), nullptr);
  // The single instance outlives a test, so it is reset to keep this adapter out of whatever runs
  // next in the process.
  DatabaseAdapterService::ResetForTests();
  EXPECT_EQ(DatabaseAdapterService::Instnace().databaseAdapter(), nullptr);
}

}  // namespace
}  // namespace framework
