#pragma once
// DatabaseAdapterService: the facade through which the logic module reads the game database.
// Configure (the data folder, set once at start-up) comes before InitData; InitData(Sqlite) makes a
// fresh SQLite adapter (closing the previous one) and initialises it. Without an adapter,
// OpenDatabase and CloseDatabase do nothing and every other operation throws SqliteException.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/database/data_table.h"
#include "framework/core/database/database_config.h"
#include "framework/core/database/i_database_adapter.h"
#include "framework/core/database/sql_db_adapter_data_type.h"

namespace framework {

class DatabaseAdapterService {
 public:
  // The process-wide service. Tests make their own instances, or ResetForTests. Spelled so (sic) as
  // the service's published name.
  static DatabaseAdapterService& Instnace();
  static void ResetForTests();

  DatabaseAdapterService() = default;

  void Configure(DatabaseConfig config) { config_ = std::move(config); }
  const DatabaseConfig& config() const { return config_; }

  void InitData(SqlDBAdapterDataType type);
  SqlDBAdapterDataType SqlType() const { return SqlType_; }
  IDatabaseAdapter* databaseAdapter() const { return databaseAdapter_.get(); }

  // The adapter's operations from OpenDatabase on, forwarded to it.
  void OpenDatabase(std::string_view name);
  void CloseDatabase();
  void Query(std::string_view sql);
  bool Read();
  uint8_t GetByte(int index);
  int16_t GetShort(int index);
  int32_t GetInt(int index);
  int64_t GetLong(int index);
  float GetFloat(int index);
  std::string GetString(int index);

  // Query with values bound to placeholders; whether the database is open; the last result.
  void QueryWith(std::string_view sql, const std::vector<DataTable::Cell>& parameters);
  bool IsOpen() const { return databaseAdapter_ && databaseAdapter_->IsOpen(); }
  const DataTable* LastResult() const { return databaseAdapter_ ? databaseAdapter_->LastResult() : nullptr; }

 private:
  IDatabaseAdapter& Adapter() const;

  DatabaseConfig config_;
  SqlDBAdapterDataType SqlType_ = SqlDBAdapterDataType::Mysql;
  std::unique_ptr<IDatabaseAdapter> databaseAdapter_;
};

}  // namespace framework
