/*
 * Carries out the adapter operations with one SqliteDatabase and one DataTable. InitData picks the
 * path and creates the connection object, OpenDatabase opens it, and QueryWith stores the rows
 * that Read and the getters then use. The connection and the result are held apart, so rows
 * already fetched stay readable after CloseDatabase.
 */
#include "framework/core/database/database_sqlite_adapter.h"

#include <stdexcept>
#include <utility>

#include "framework/core/database/sqlite_exception.h"

namespace framework {

DatabaseSqliteAdapter::DatabaseSqliteAdapter(DatabaseConfig config) : config_(std::move(config)) {}

void DatabaseSqliteAdapter::InitData() {
  if (!config_.authoringDataFolder.empty()) {
    databasePath_ = (config_.authoringDataFolder / "Res" / "DataBase" / DATA_BASE_NAME).string();
  } else if (!config_.dataFolder.empty()) {
    databasePath_ = (config_.dataFolder / STORED_DATA_BASE_NAME).string();
  } else {
    databasePath_.clear();
  }
  // Replacing the pointer destroys an earlier connection object, whose destructor closes it.
  database_ = std::make_unique<SqliteDatabase>(databasePath_, config_.limits);
}

void DatabaseSqliteAdapter::OnError(std::string_view) {}

void DatabaseSqliteAdapter::OpenDatabase(std::string_view) {
  if (!database_) throw SqliteException("No database to open: InitData has not run since the last CloseDatabase.");
  database_->Open();
}

void DatabaseSqliteAdapter::CloseDatabase() {
  if (database_) database_->Close();
  database_.reset();
}

void DatabaseSqliteAdapter::Query(std::string_view sql) { QueryWith(sql, {}); }

void DatabaseSqliteAdapter::QueryWith(std::string_view sql, const std::vector<DataTable::Cell>& parameters) {
  // Dropped before the new statement runs, so two results are not held in memory together.
  dataTable_.reset();
  if (!database_) throw SqliteException("SQLite database is not open.");
  dataTable_ = std::make_unique<DataTable>(database_->ExecuteQuery(sql, parameters));
}

// With no result this answers false where the getters throw, so a loop on Read simply ends.
bool DatabaseSqliteAdapter::Read() { return dataTable_ && dataTable_->Read(); }

// The typed getters go through here to share one check. The reference holds until the next query.
const DataTable& DatabaseSqliteAdapter::Current() const {
  if (!dataTable_) throw std::out_of_range("no current row (no query has a result)");
  return *dataTable_;
}

uint8_t DatabaseSqliteAdapter::GetByte(int index) { return Current().GetByte(index); }
int16_t DatabaseSqliteAdapter::GetShort(int index) { return Current().GetShort(index); }
int32_t DatabaseSqliteAdapter::GetInt(int index) { return Current().GetInt(index); }
int64_t DatabaseSqliteAdapter::GetLong(int index) { return Current().GetLong(index); }
float DatabaseSqliteAdapter::GetFloat(int index) { return Current().GetFloat(index); }
std::string DatabaseSqliteAdapter::GetString(int index) { return Current().GetString(index); }

}  // namespace framework
