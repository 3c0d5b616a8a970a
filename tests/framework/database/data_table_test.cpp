/*
 * Checks an in-memory result table that is filled row by row and then read through a forward
 * cursor. Read moves to the next row and the typed getters take cells of that row by column index.
 * A getter accepts a single kind of cell and raises a cast error for the others, while a bad index
 * or a missing current row raises out_of_range. The tests build their tables by hand, so no
 * database is needed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/database/data_table.h"
#include "framework/core/database/data_table_cast_error.h"
#include "framework/core/database/sqlite_exception.h"

namespace framework {
namespace {

using Cell = DataTable::Cell;

// One row with a cell of every kind: INTEGER, FLOAT, TEXT, BLOB, NULL.
DataTable OneOfEachKind() {
  // The column order matters: the getter table below names accepted columns by these positions, 0
  // for INTEGER up to 4 for NULL.
  DataTable table({"i", "f", "t", "b", "n"});
  // The integer needs more than 32 bits, and the text holds a backslash followed by an n, not a
  // line break.
  table.AddRow({Cell{int64_t{0x1'0000'0102}}, Cell{2.5}, Cell{std::string("two\\nlines")},
                Cell{std::vector<uint8_t>{1, 2, 3}}, Cell{}});
  // Read makes the row current before the table is handed out. EXPECT is used because ASSERT
  // cannot be used in a function that returns a value.
  EXPECT_TRUE(table.Read());
  return table;
}

TEST(DataTable, EachGetterTakesOnlyItsKindAndNullIsNoKind) {
  const DataTable table = OneOfEachKind();
  struct Getter {
    const char* name;
    int accepts;  // the column whose kind it reads
    std::function<void(const DataTable&, int)> get;
  };
  const std::vector<Getter> getters = {
      {"GetByte", 0, [](const DataTable& t, int i) { t.GetByte(i); }},
      {"GetShort", 0, [](const DataTable& t, int i) { t.GetShort(i); }},
      {"GetInt", 0, [](const DataTable& t, int i) { t.GetInt(i); }},
      {"GetLong", 0, [](const DataTable& t, int i) { t.GetLong(i); }},
      {"GetBoolean", 0, [](const DataTable& t, int i) { t.GetBoolean(i); }},
      {"GetFloat", 1, [](const DataTable& t, int i) { t.GetFloat(i); }},
      {"GetDouble", 1, [](const DataTable& t, int i) { t.GetDouble(i); }},
      {"GetString", 2, [](const DataTable& t, int i) { t.GetString(i); }},
      {"GetBytes", 3, [](const DataTable& t, int i) { t.GetBytes(i); }},
  };
  for (const auto& getter : getters) {
    // Nine getters on five columns. No getter accepts column 4, so NULL has to raise a cast error
    // in all of them.
    for (int column = 0; column < 5; ++column) {
      SCOPED_TRACE(std::string(getter.name) + " on column " + std::to_string(column));
      if (column == getter.accepts) {
        EXPECT_NO_THROW(getter.get(table, column));
      } else {
        // A plain try block is used so that the message can be checked too: it must name the
        // getter that was called.
        try {
          getter.get(table, column);
          ADD_FAILURE() << "no cast error";
        } catch (const DataTableCastError& e) {
          EXPECT_NE(std::string(e.what()).find(getter.name), std::string::npos) << e.what();
        }
      }
    }
    // A column outside the row is an index error, not a cast error, on both sides of the range 0
    // to 4.
    EXPECT_THROW(getter.get(table, -1), std::out_of_range) << getter.name;
    EXPECT_THROW(getter.get(table, 5), std::out_of_range) << getter.name;
  }
  EXPECT_TRUE(table.IsNull(4));
  EXPECT_FALSE(table.IsNull(0));
}

TEST(DataTable, ValuesAreCutToTheGettersWidth) {
  DataTable table({"v"});
  // Narrow getters keep the low bits. 0x1'0000'0102 gives 0x02 as a byte and 0x0102 as a short or
  // an int; -1 gives 255 as a byte, which is unsigned, and stays -1 in the signed types.
  for (int64_t v : {int64_t{0x1'0000'0102}, int64_t{-1}, int64_t{1}, int64_t{2}}) table.AddRow({Cell{v}});
  ASSERT_TRUE(table.Read());
  EXPECT_EQ(table.GetByte(0), 0x02);
  EXPECT_EQ(table.GetShort(0), 0x0102);
  EXPECT_EQ(table.GetInt(0), 0x0102);
  EXPECT_EQ(table.GetLong(0), 0x1'0000'0102);
  EXPECT_FALSE(table.GetBoolean(0));
  ASSERT_TRUE(table.Read());
  EXPECT_EQ(table.GetByte(0), 255);
  EXPECT_EQ(table.GetShort(0), -1);
  EXPECT_EQ(table.GetInt(0), -1);
  ASSERT_TRUE(table.Read());
  EXPECT_TRUE(table.GetBoolean(0));
  ASSERT_TRUE(table.Read());
  EXPECT_FALSE(table.GetBoolean(0)) << "only 1 is true";
}

TEST(DataTable, TextAndFloatsComeBackAsStored) {
  DataTable table({"t", "f"});
  // GetString turns each backslash-n pair into a line break and leaves other backslashes alone. In
  // the leading backslash, backslash, n, the first backslash stays and the other two characters
  // become the break, so a doubled backslash is no escape. The lone one at the end is kept.
  table.AddRow({Cell{std::string("a\\\\nb \\n\\n end\\")}, Cell{0.1}});
  ASSERT_TRUE(table.Read());
  EXPECT_EQ(table.GetString(0), "a\\\nb \n\n end\\");
  EXPECT_EQ(table.GetDouble(1), 0.1);
  // The float getter rounds the stored double, so the result equals 0.1f and not 0.1.
  EXPECT_EQ(table.GetFloat(1), 0.1f);
  EXPECT_EQ(OneOfEachKind().GetString(2), "two\nlines");
  EXPECT_EQ(OneOfEachKind().GetBytes(3), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(DataTable, CursorVisitsEveryRowOnceThenHoldsNone) {
  DataTable empty({"a"});
  EXPECT_FALSE(empty.Read());
  EXPECT_FALSE(empty.HasRows());
  EXPECT_THROW(empty.GetLong(0), std::out_of_range);

  DataTable table({"a"});
  EXPECT_THROW(table.GetLong(0), std::out_of_range) << "no row is current before the first Read";
  table.AddRow({Cell{int64_t{7}}});
  table.AddRow({Cell{int64_t{8}}});
  ASSERT_TRUE(table.Read());
  EXPECT_TRUE(table.HasRows());
  EXPECT_EQ(table.GetLong(0), 7);
  ASSERT_TRUE(table.Read());
  EXPECT_EQ(table.GetLong(0), 8);
  // The index counts the rows read so far, so it is one past the current row: 2 while row 1 is
  // being read.
  EXPECT_EQ(table.curIdx(), 2u);
  EXPECT_FALSE(table.Read());
  // HasRows follows the cursor: it is false once the rows have run out, although the table still
  // holds both.
  EXPECT_FALSE(table.HasRows());
  EXPECT_THROW(table.GetLong(0), std::out_of_range);
  // At addresses a cell by row and column without the cursor, so it still works after the last
  // Read. It has its own bounds checks for both.
  EXPECT_EQ(std::get<int64_t>(table.At(1, 0)), 8);
  EXPECT_THROW(table.At(2, 0), std::out_of_range);
  EXPECT_THROW(table.At(0, 1), std::out_of_range);
}

TEST(DataTable, ManyRowsReadBackInOrder) {
  DataTable table({"id", "text", "blob"});
  constexpr int64_t kRows = 5000;
  // The blob length runs through 0 to 6, so empty blobs are mixed in with the filled ones.
  for (int64_t i = 0; i < kRows; ++i)
    table.AddRow({Cell{i}, Cell{"text " + std::to_string(i)}, Cell{std::vector<uint8_t>(static_cast<size_t>(i % 7), 9)}});
  for (int64_t i = 0; i < kRows; ++i) {
    ASSERT_TRUE(table.Read());
    ASSERT_EQ(table.GetLong(0), i);
    ASSERT_EQ(table.GetString(1), "text " + std::to_string(i));
    ASSERT_EQ(table.GetBytes(2).size(), static_cast<size_t>(i % 7));
  }
  EXPECT_FALSE(table.Read());
}

TEST(DataTable, RowOfTheWrongWidthIsRefused) {
  DataTable table({"a", "b"});
  try {
    table.AddRow({Cell{int64_t{1}}});
    FAIL() << "accepted";
  } catch (const SqliteException& e) {
    EXPECT_STREQ(e.what(), "The number of values in the row must match the number of column");
  }
  // The check comes before the row is stored, so a refused row leaves the table as it was.
  EXPECT_EQ(table.RowCount(), 0u);
}

}  // namespace
}  // namespace framework
