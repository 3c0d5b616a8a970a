// The game database's query result, measured in the same run against what it stands beside:
//
//   raw step loop   sqlite3_prepare_v2, sqlite3_step over 100 000 rows reading every cell by its
//                   type (integer, float, text pointer and length, NULL), sqlite3_finalize
//   DataTable       SqliteDatabase::ExecuteQuery of the same statement on the same file: the same
//                   steps, each cell copied into the table (goal: within 2x the raw loop)
//
// Rows are tip-like: an integer id, a short language code, a text of about 50 bytes, a float and
// a column that is NULL in every other row. The ratio is printed after the table; each side's
// time is its fastest repetition. The run fails when the goal is missed.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "framework/core/database/sqlite_database.h"

namespace {

constexpr int kRows = 100'000;
constexpr const char* kQuery = "SELECT id, lang, text, weight, note FROM tips";

// A database file of kRows rows in a fresh temporary folder, removed at exit.
class BenchDatabase {
 public:
  BenchDatabase() {
    char pattern[] = "/tmp/zeph-bench-db-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    dir_ = made;
    file_ = (dir_ / "wenli_b.dll").string();
    sqlite3* db = nullptr;
    if (sqlite3_open(file_.c_str(), &db) != SQLITE_OK) std::abort();
    const char* script =
        "CREATE TABLE tips(id INTEGER PRIMARY KEY, lang TEXT, text TEXT, weight REAL, note TEXT);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000)"
        " INSERT INTO tips SELECT x, CASE x % 2 WHEN 0 THEN 'zh_cn' ELSE 'en_us' END,"
        " printf('Tip %06d: press on either half of the court to aim.', x), x * 0.25,"
        " CASE x % 2 WHEN 0 THEN NULL ELSE 'note' END FROM c;";
    if (sqlite3_exec(db, script, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_close(db);
  }
  ~BenchDatabase() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& file() const { return file_; }

 private:
  std::filesystem::path dir_;
  std::string file_;
};

const BenchDatabase& Database() {
  static BenchDatabase database;
  return database;
}

void BM_RawStepLoop(benchmark::State& state) {
  sqlite3* db = nullptr;
  // The same open flags as SqliteDatabase.
  if (sqlite3_open_v2(Database().file().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the database");
    return;
  }
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
    const int n = sqlite3_column_count(stmt);
    int64_t rows = 0, integers = 0;
    double floats = 0;
    size_t textBytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(stmt, i)) {
          case SQLITE_INTEGER: integers += sqlite3_column_int64(stmt, i); break;
          case SQLITE_FLOAT: floats += sqlite3_column_double(stmt, i); break;
          case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            benchmark::DoNotOptimize(text);
            textBytes += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
            break;
          }
          case SQLITE_BLOB: {
            const void* blob = sqlite3_column_blob(stmt, i);
            benchmark::DoNotOptimize(blob);
            textBytes += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
            break;
          }
          default: break;
        }
      }
      ++rows;
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(integers);
    benchmark::DoNotOptimize(floats);
    benchmark::DoNotOptimize(textBytes);
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DataTable(benchmark::State& state) {
  framework::SqliteDatabase db(Database().file());
  db.Open();
  for (auto _ : state) {
    framework::DataTable table = db.ExecuteQuery(kQuery);
    if (table.RowCount() != kRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(table);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_RawStepLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataTable)->Unit(benchmark::kMillisecond);

class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    const double raw = Get("BM_RawStepLoop");
    const double table = Get("BM_DataTable");
    if (raw <= 0 || table <= 0) return;
    const double ratio = table / raw;
    const bool met = ratio <= 2.0;
    Goal(met);
    std::printf("DataTable materialisation of %d rows: %.2f\u00d7 (goal 2\u00d7: %s) (%.2f ms against %.2f ms)\n", kRows,
                ratio, met ? "met" : "missed", table, raw);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 5);
}
