// A game database file the data folder could hold (downloaded, damaged or replaced): opened
// through the read-only connection, every table listed and read whole into a DataTable, every
// cell read with each getter. A damaged file fails with an exception, never a crash or a hang.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "framework/core/database/data_table.h"
#include "framework/core/database/data_table_cast_error.h"
#include "framework/core/database/sqlite_database.h"
#include "fuzz/fuzz_support.h"

namespace {

void ReadCells(framework::DataTable& table) {
  while (table.Read()) {
    for (int i = 0; i < static_cast<int>(table.ColumnCount()); ++i) {
      (void)table.IsNull(i);
      (void)table.GetCell(i);
      try { (void)table.GetLong(i); (void)table.GetInt(i); (void)table.GetShort(i); (void)table.GetByte(i);
            (void)table.GetBoolean(i); } catch (const framework::DataTableCastError&) {}
      try { (void)table.GetDouble(i); (void)table.GetFloat(i); } catch (const framework::DataTableCastError&) {}
      try { (void)table.GetString(i); } catch (const framework::DataTableCastError&) {}
      try { (void)table.GetBytes(i); } catch (const framework::DataTableCastError&) {}
    }
  }
}

std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzzsupport::ScratchDir() / "game.db";
  fuzzsupport::WriteFile(file, fuzzsupport::AsText(data, size));
  framework::SqliteLimits limits;
  limits.maxSteps = 2'000'000;
  limits.maxResultBytes = 4u << 20;
  framework::SqliteDatabase db(file.string(), limits);
  try {
    db.Open();
    framework::DataTable tables = db.ExecuteQuery("SELECT name FROM sqlite_master WHERE type = 'table' LIMIT 16");
    while (tables.Read()) {
      if (tables.IsNull(0)) continue;
      std::string name;
      try {
        name = tables.GetString(0);
      } catch (const framework::DataTableCastError&) {
        continue;
      }
      try {
        framework::DataTable rows = db.ExecuteQuery("SELECT * FROM " + Quoted(name) + " LIMIT 1000");
        ReadCells(rows);
      } catch (const std::exception&) {
        // a damaged table fails its query; the others are still read
      }
    }
  } catch (const std::exception&) {
  }
  db.Close();
  return 0;
}
