#pragma once
// DatabaseSqliteAdapter: the game database through SqliteDatabase. InitData picks the file and makes
// a closed connection for it; OpenDatabase opens it; each Query replaces the previous result (a
// failed query leaves no result); Read and the getters work on the current row of that result.
// CloseDatabase closes the connection and forgets it, so the next open needs InitData again.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/database/data_table.h"
#include "framework/core/database/database_config.h"
#include "framework/core/database/i_database_adapter.h"
#include "framework/core/database/sqlite_database.h"

namespace framework {

class DatabaseSqliteAdapter : public IDatabaseAdapter {
 public:
  // The authoring copy's file name (and the name of the download).
  static constexpr std::string_view DATA_BASE_NAME = "RnDatabase.db";
  // The name the start-up flow stores the game database under, in the data folder.
  static constexpr std::string_view STORED_DATA_BASE_NAME = "wenli_b.dll";

  explicit DatabaseSqliteAdapter(DatabaseConfig config = {});

  // databasePath = "<dataFolder>/wenli_b.dll", or in a development setting the authoring copy
  // "<authoringDataFolder>/Res/DataBase/RnDatabase.db" (empty when neither folder is configured,
  // which OpenDatabase refuses).
  void InitData() override;
  void OnError(std::string_view message) override;
  // `name` is not used: the file is the one InitData chose.
  void OpenDatabase(std::string_view name) override;
  void CloseDatabase() override;
  void Query(std::string_view sql) override;
  bool Read() override;
  uint8_t GetByte(int index) override;
  int16_t GetShort(int index) override;
  int32_t GetInt(int index) override;
  int64_t GetLong(int index) override;
  float GetFloat(int index) override;
  std::string GetString(int index) override;

  void QueryWith(std::string_view sql, const std::vector<DataTable::Cell>& parameters) override;
  bool IsOpen() const override { return database_ && database_->IsConnectionOpen(); }
  const DataTable* LastResult() const override { return dataTable_.get(); }

  const std::string& databasePath() const { return databasePath_; }
  // The connection, or null before InitData and after CloseDatabase.
  const SqliteDatabase* database() const { return database_.get(); }

 private:
  const DataTable& Current() const;

  DatabaseConfig config_;
  std::string databasePath_;
  std::unique_ptr<SqliteDatabase> database_;
  std::unique_ptr<DataTable> dataTable_;
};

}  // namespace framework
