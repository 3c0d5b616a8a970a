/*
 * Forwards database calls to the one adapter the service owns, and builds that adapter on request.
 * Configure has to come before InitData, because the configuration is handed over when the adapter
 * is built; a later Configure has no effect until InitData(Sqlite) runs again. Queries and reads
 * share the adapter's current result, so a new query replaces the one being read.
 */
#include "framework/core/database/database_adapter_service.h"

#include "engine/core/process_state.h"
#include "framework/core/database/database_sqlite_adapter.h"
#include "framework/core/database/sqlite_exception.h"

namespace framework {

namespace {
// Initialising this constant registers the reset during static initialisation; the lambda touches
// the service only when it is run.
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("DatabaseAdapterService", 2, [] { DatabaseAdapterService::ResetForTests(); });
}  // namespace

DatabaseAdapterService& DatabaseAdapterService::Instnace() {
  static DatabaseAdapterService instance;
  return instance;
}

void DatabaseAdapterService::ResetForTests() {
  auto& instance = Instnace();
  instance.databaseAdapter_.reset();
  instance.config_ = {};
  instance.SqlType_ = SqlDBAdapterDataType::Mysql;
}

void DatabaseAdapterService::InitData(SqlDBAdapterDataType type) {
  SqlType_ = type;
  // The adapter gets its own copy of config_. With Mysql and no adapter yet, the call only records
  // the type, and later queries throw from Adapter().
  if (type == SqlDBAdapterDataType::Sqlite) databaseAdapter_ = std::make_unique<DatabaseSqliteAdapter>(config_);
  if (databaseAdapter_) databaseAdapter_->InitData();
}

IDatabaseAdapter& DatabaseAdapterService::Adapter() const {
  if (!databaseAdapter_) throw SqliteException("No database adapter: InitData(Sqlite) has not run.");
  return *databaseAdapter_;
}

void DatabaseAdapterService::OpenDatabase(std::string_view name) {
  if (databaseAdapter_) databaseAdapter_->OpenDatabase(name);
}

void DatabaseAdapterService::CloseDatabase() {
  if (databaseAdapter_) databaseAdapter_->CloseDatabase();
}

void DatabaseAdapterService::Query(std::string_view sql) { Adapter().Query(sql); }
void DatabaseAdapterService::QueryWith(std::string_view sql, const std::vector<DataTable::Cell>& parameters) {
  Adapter().QueryWith(sql, parameters);
}
bool DatabaseAdapterService::Read() { return Adapter().Read(); }
uint8_t DatabaseAdapterService::GetByte(int index) { return Adapter().GetByte(index); }
int16_t DatabaseAdapterService::GetShort(int index) { return Adapter().GetShort(index); }
int32_t DatabaseAdapterService::GetInt(int index) { return Adapter().GetInt(index); }
int64_t DatabaseAdapterService::GetLong(int index) { return Adapter().GetLong(index); }
float DatabaseAdapterService::GetFloat(int index) { return Adapter().GetFloat(index); }
std::string DatabaseAdapterService::GetString(int index) { return Adapter().GetString(index); }

}  // namespace framework
