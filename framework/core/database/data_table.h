#pragma once
// DataTable: the whole result of one query, held in memory, with a forward cursor.
//
// A cell holds what SQLite reported for it: INTEGER as a 64-bit integer, FLOAT as a 64-bit float,
// TEXT as text, BLOB as its bytes, NULL as none. The table is a copy: it stays readable and
// unchanged after the query's connection is closed or its file is replaced.
//
// Cursor: Read() moves to the next row (the first Read to the first row) and answers whether a row
// is current; past the last row no row is current. The getters read the current row by column
// index:
//   GetByte / GetShort / GetInt / GetLong  an INTEGER cell, cut to the width (as a cast would)
//   GetBoolean                             an INTEGER cell; true exactly when it is 1
//   GetFloat / GetDouble                   a FLOAT cell (an INTEGER cell is not converted)
//   GetString                              a TEXT cell; each backslash followed by n becomes a line break
//   GetBytes                               a BLOB cell
// A cell of another kind, a NULL cell included, throws DataTableCastError (test with IsNull first);
// an index outside the row, or no current row, throws std::out_of_range.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace framework {

class DataTable {
 public:
  // A value handed in (AddRow, query parameters).
  using Cell = std::variant<std::monostate, int64_t, double, std::string, std::vector<uint8_t>>;
  // A cell as stored, viewed in place; the view lives as long as the table.
  using CellView = std::variant<std::monostate, int64_t, double, std::string_view, std::span<const uint8_t>>;

  DataTable() = default;
  explicit DataTable(std::vector<std::string> columns);

  const std::vector<std::string>& Columns() const { return columns_; }
  size_t ColumnCount() const { return columns_.size(); }
  size_t RowCount() const { return rowCount_; }

  // Appends a row; the count of values must equal the count of columns (else SqliteException).
  void AddRow(std::vector<Cell> values);
  // The cell of `row`, `column` (std::out_of_range outside the table).
  CellView At(size_t row, size_t column) const;

  bool Read();
  // True while a row is current.
  bool HasRows() const { return currentRow_.has_value(); }
  // Index of the row the next Read makes current.
  size_t curIdx() const { return curIdx_; }

  uint8_t GetByte(int index) const;
  int16_t GetShort(int index) const;
  int32_t GetInt(int index) const;
  int64_t GetLong(int index) const;
  bool GetBoolean(int index) const;
  float GetFloat(int index) const;
  double GetDouble(int index) const;
  std::string GetString(int index) const;
  std::vector<uint8_t> GetBytes(int index) const;
  bool IsNull(int index) const;
  // The cell of the current row, of whatever kind.
  CellView GetCell(int index) const;

  // A TEXT cell's value as GetString gives it.
  static std::string UnescapeLineBreaks(std::string_view text);
  // "INTEGER", "FLOAT", "TEXT", "BLOB" or "NULL".
  static const char* KindName(const CellView& cell);

  // Bytes one stored cell of `payload` text or blob bytes takes, for result caps.
  static constexpr size_t StoredCellBytes(size_t payload) { return sizeof(Stored) + payload; }

 private:
  enum class Kind : uint8_t { Null, Integer, Float, Text, Blob };
  // 16 bytes: text and blob bytes live in the chunk's byte store.
  struct Stored {
    uint32_t length = 0;
    Kind kind = Kind::Null;
    union {
      int64_t integer;
      double real;
      uint64_t offset;
    };
  };
  struct Chunk {
    std::vector<Stored> cells;
    std::string bytes;
  };

  // The chunk the next row's cells go to (ColumnCount() Append calls, then ++rowCount_).
  Chunk& NextRowChunk();
  static void AppendNull(Chunk& chunk);
  static void AppendInteger(Chunk& chunk, int64_t value);
  static void AppendFloat(Chunk& chunk, double value);
  static void AppendBytes(Chunk& chunk, Kind kind, const void* data, size_t size);
  CellView View(const Chunk& chunk, const Stored& cell) const;
  const Stored& CurrentCell(int index, const Chunk*& chunk) const;
  template <typename T>
  T Expect(int index, Kind kind, const char* getter) const;

  std::vector<std::string> columns_;
  // Row-major cells in chunks of rowsPerChunk_ rows. A chunk's cells never outgrow their reserve, so
  // nothing is moved while a query fills the table, and the small chunks are reused by the
  // allocator from query to query.
  std::vector<Chunk> chunks_;
  size_t rowsPerChunk_ = 1;
  size_t rowCount_ = 0;
  std::optional<size_t> currentRow_;
  size_t curIdx_ = 0;

  friend class SqliteDatabase;  // appends cells in place while it steps
};

}  // namespace framework
