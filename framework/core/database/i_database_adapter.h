#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/database/data_table.h"

namespace framework {

// A database behind the adapter service. Errors are SqliteException (and the DataTable getters'
// errors), thrown to the caller.
class IDatabaseAdapter {
 public:
  virtual ~IDatabaseAdapter() = default;

  virtual void InitData() = 0;
  virtual void OnError(std::string_view message) = 0;
  virtual void OpenDatabase(std::string_view name) = 0;
  virtual void CloseDatabase() = 0;
  virtual void Query(std::string_view sql) = 0;
  virtual bool Read() = 0;
  virtual uint8_t GetByte(int index) = 0;
  virtual int16_t GetShort(int index) = 0;
  virtual int32_t GetInt(int index) = 0;
  virtual int64_t GetLong(int index) = 0;
  virtual float GetFloat(int index) = 0;
  virtual std::string GetString(int index) = 0;

  // Beyond the slots above, for the module's binding:
  // Query with values bound to the statement's placeholders (never spliced into its text).
  virtual void QueryWith(std::string_view sql, const std::vector<DataTable::Cell>& parameters) = 0;
  virtual bool IsOpen() const = 0;
  // The result of the last query (its cursor is the one Read moves), or null before the first.
  virtual const DataTable* LastResult() const = 0;
};

}  // namespace framework
