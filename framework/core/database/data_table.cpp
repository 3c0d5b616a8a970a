/*
 * Stores a query result as fixed-size cells in chunks, with text and blob bytes in a string beside
 * them, and reads it back in place. Rows come in through AddRow, or through the Append functions
 * when SqliteDatabase fills the table. Read then selects a row, CurrentCell finds the cell, View
 * turns it into a variant and Expect checks its kind for the getters. A row's chunk is computed
 * from its number alone, so every chunk but the last must hold exactly rowsPerChunk_ rows.
 */
#include "framework/core/database/data_table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "framework/core/database/data_table_cast_error.h"
#include "framework/core/database/sqlite_exception.h"

namespace framework {

namespace {
constexpr size_t kChunkCellBytes = 32 * 1024;
}

// The chunk size counts cells only, not text or blob bytes. A Stored is 16 bytes, so 4 columns
// give 32768 / 64 = 512 rows. The max keeps one row per chunk for very wide tables, where the
// division gives 0, and the test for no columns avoids dividing by zero.
DataTable::DataTable(std::vector<std::string> columns)
    : columns_(std::move(columns)),
      rowsPerChunk_(columns_.empty() ? 1 : std::max<size_t>(1, kChunkCellBytes / (columns_.size() * sizeof(Stored)))) {}

DataTable::Chunk& DataTable::NextRowChunk() {
  // A row is not split: when the last chunk has no room for all its columns, a new chunk is begun.
  if (chunks_.empty() || chunks_.back().cells.size() + columns_.size() > chunks_.back().cells.capacity()) {
    chunks_.emplace_back();
    chunks_.back().cells.reserve(rowsPerChunk_ * columns_.size());
  }
  return chunks_.back();
}

// A default Stored already has the kind Null.
void DataTable::AppendNull(Chunk& chunk) { chunk.cells.emplace_back(); }

void DataTable::AppendInteger(Chunk& chunk, int64_t value) {
  Stored& cell = chunk.cells.emplace_back();
  cell.kind = Kind::Integer;
  cell.integer = value;
}

void DataTable::AppendFloat(Chunk& chunk, double value) {
  Stored& cell = chunk.cells.emplace_back();
  cell.kind = Kind::Float;
  cell.real = value;
}

void DataTable::AppendBytes(Chunk& chunk, Kind kind, const void* data, size_t size) {
  if (size > std::numeric_limits<uint32_t>::max()) throw SqliteException("A cell is too large for the result table.");
  Stored& cell = chunk.cells.emplace_back();
  cell.kind = kind;
  cell.length = static_cast<uint32_t>(size);
  // An offset rather than a pointer, since the append below may move the bytes. With 10 bytes in
  // the chunk, "abc" gets offset 10 and length 3. An empty value skips the append, so its data
  // pointer may be null.
  cell.offset = chunk.bytes.size();
  if (size > 0) chunk.bytes.append(static_cast<const char*>(data), size);
}

void DataTable::AddRow(std::vector<Cell> values) {
  if (values.size() != columns_.size()) throw SqliteException("The number of values in the row must match the number of column");
  Chunk& chunk = NextRowChunk();
  for (const auto& value : values) {
    if (const auto* v = std::get_if<int64_t>(&value)) {
      AppendInteger(chunk, *v);
    } else if (const auto* d = std::get_if<double>(&value)) {
      AppendFloat(chunk, *d);
    } else if (const auto* t = std::get_if<std::string>(&value)) {
      AppendBytes(chunk, Kind::Text, t->data(), t->size());
    } else if (const auto* b = std::get_if<std::vector<uint8_t>>(&value)) {
      AppendBytes(chunk, Kind::Blob, b->data(), b->size());
    } else {
      AppendNull(chunk);
    }
  }
  // Counted last: At and Read go by rowCount_, so a row can be reached once its cells are in
  // place.
  ++rowCount_;
}

DataTable::CellView DataTable::View(const Chunk& chunk, const Stored& cell) const {
  switch (cell.kind) {
    case Kind::Integer: return CellView{std::in_place_type<int64_t>, cell.integer};
    case Kind::Float: return CellView{std::in_place_type<double>, cell.real};
    case Kind::Text: return CellView{std::in_place_type<std::string_view>, chunk.bytes.data() + cell.offset, cell.length};
    case Kind::Blob:
      return CellView{std::in_place_type<std::span<const uint8_t>>,
                      reinterpret_cast<const uint8_t*>(chunk.bytes.data()) + cell.offset, cell.length};
    default: return CellView{};
  }
}

DataTable::CellView DataTable::At(size_t row, size_t column) const {
  if (row >= rowCount_)
    throw std::out_of_range("row " + std::to_string(row) + " is outside the table of " + std::to_string(rowCount_) + " rows");
  if (column >= columns_.size())
    throw std::out_of_range("column " + std::to_string(column) + " is outside the row of " +
                            std::to_string(columns_.size()) + " cells");
  // With 512 rows per chunk and 4 columns, row 1000, column 2 is in chunk 1 at cell 488 * 4 + 2 =
  // 1954.
  const Chunk& chunk = chunks_[row / rowsPerChunk_];
  return View(chunk, chunk.cells[(row % rowsPerChunk_) * columns_.size() + column]);
}

// curIdx_ runs one ahead of the current row. In a table of two rows the calls make row 0 and row 1
// current, and the third clears currentRow_ and answers false, leaving curIdx_ at 2.
bool DataTable::Read() {
  if (curIdx_ < rowCount_) {
    currentRow_ = curIdx_;
    ++curIdx_;
    return true;
  }
  currentRow_.reset();
  return false;
}

// Hands back the chunk as well, because View needs its byte store to resolve the offset of a text
// or blob cell.
const DataTable::Stored& DataTable::CurrentCell(int index, const Chunk*& chunk) const {
  if (!currentRow_) throw std::out_of_range("no current row (Read() has not moved to a row)");
  if (index < 0 || static_cast<size_t>(index) >= columns_.size())
    throw std::out_of_range("column " + std::to_string(index) + " is outside the row of " +
                            std::to_string(columns_.size()) + " cells");
  chunk = &chunks_[*currentRow_ / rowsPerChunk_];
  return chunk->cells[(*currentRow_ % rowsPerChunk_) * columns_.size() + static_cast<size_t>(index)];
}

DataTable::CellView DataTable::GetCell(int index) const {
  const Chunk* chunk = nullptr;
  const Stored& cell = CurrentCell(index, chunk);
  return View(*chunk, cell);
}

// The check is made on T alone; kind serves only the message, so each getter must pass the two as
// a matching pair. GetInt on a FLOAT cell in column 0 throws "GetInt: column 0 holds FLOAT, not
// INTEGER". kNames must keep the order of the Kind enumerators.
template <typename T>
T DataTable::Expect(int index, Kind kind, const char* getter) const {
  const CellView cell = GetCell(index);
  if (const T* value = std::get_if<T>(&cell)) return *value;
  static constexpr const char* kNames[] = {"NULL", "INTEGER", "FLOAT", "TEXT", "BLOB"};
  throw DataTableCastError(std::string(getter) + ": column " + std::to_string(index) + " holds " + KindName(cell) +
                           ", not " + kNames[static_cast<int>(kind)]);
}

// The narrow getters keep the low bits and report no overflow: 300 read by GetByte gives 44, and
// 40000 read by GetShort gives -25536.
uint8_t DataTable::GetByte(int index) const { return static_cast<uint8_t>(Expect<int64_t>(index, Kind::Integer, "GetByte")); }
int16_t DataTable::GetShort(int index) const { return static_cast<int16_t>(Expect<int64_t>(index, Kind::Integer, "GetShort")); }
int32_t DataTable::GetInt(int index) const { return static_cast<int32_t>(Expect<int64_t>(index, Kind::Integer, "GetInt")); }
int64_t DataTable::GetLong(int index) const { return Expect<int64_t>(index, Kind::Integer, "GetLong"); }
bool DataTable::GetBoolean(int index) const { return Expect<int64_t>(index, Kind::Integer, "GetBoolean") == 1; }
float DataTable::GetFloat(int index) const { return static_cast<float>(Expect<double>(index, Kind::Float, "GetFloat")); }
double DataTable::GetDouble(int index) const { return Expect<double>(index, Kind::Float, "GetDouble"); }
std::string DataTable::GetString(int index) const {
  return UnescapeLineBreaks(Expect<std::string_view>(index, Kind::Text, "GetString"));
}
std::vector<uint8_t> DataTable::GetBytes(int index) const {
  const auto bytes = Expect<std::span<const uint8_t>>(index, Kind::Blob, "GetBytes");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
// Goes through GetCell, so it too needs a current row and a valid index, and throws
// std::out_of_range otherwise.
bool DataTable::IsNull(int index) const { return std::holds_alternative<std::monostate>(GetCell(index)); }

std::string DataTable::UnescapeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text is kept. A doubled backslash is not an escape: in two
    // backslashes followed by n, the first is copied and the second joins the n to make the line
    // break.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

const char* DataTable::KindName(const CellView& cell) {
  // The numbers are positions in CellView, so a change to the order of its alternatives must be
  // made here too.
  switch (cell.index()) {
    case 1: return "INTEGER";
    case 2: return "FLOAT";
    case 3: return "TEXT";
    case 4: return "BLOB";
    default: return "NULL";
  }
}

}  // namespace framework
