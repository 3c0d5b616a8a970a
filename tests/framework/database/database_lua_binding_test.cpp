/*
 * Runs Lua snippets in a module domain that has framework.database installed, over a database file
 * made for the test. UseDatabase builds the file, the service and the domain; Run then wraps a
 * snippet as a module function, calls it and hands back the string it returns. Most checks are
 * asserts inside the Lua text, so a failed one reaches the test as an error from Run. The tests
 * cover reading the published content, cell kinds, the refusal of writes and the memory limit.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/database/database_adapter_service.h"
#include "framework/core/database/database_lua_binding.h"
#include "game/scenes/match_scene_values.h"
#include "platform/script/lua_domain.h"
#include "tests/framework/database/sqlite_tool.h"

namespace framework {
namespace {

namespace fs = std::filesystem;

// A module domain with framework.database over a service whose data folder holds `wenli_b.dll`.
class DatabaseBindingTest : public dbtest::SqliteFixture {
 protected:
  // Must run before Run, which uses the domain made here. The service gets its folder before the
  // binding is installed on top of it, and the limits go to the domain at construction.
  void UseDatabase(const std::string& sql, platform::LuaLimits limits = {}) {
    fs::create_directories(dir() / "data");
    stored_ = MakeDatabase("data/wenli_b.dll", sql);
    DatabaseConfig config;
    config.dataFolder = dir() / "data";
    service_.Configure(config);
    domain_ = std::make_unique<platform::LuaDomain>(limits);
    domain_->SetErrorSink([this](std::string_view m) { errors_.emplace_back(m); });
    ASSERT_TRUE(DatabaseLuaBinding::Install(*domain_, service_));
  }

  // Runs `body` as a module function and answers the string it returns ("" on failure, with the
  // fault in *error).
  std::string Run(const std::string& body, std::string* error = nullptr) {
    std::string out;
    // The line break before "end" keeps a comment on the body's last line from swallowing it.
    if (!domain_->LoadImage("return { T = { Run = function() " + body + "\nend } }", "test", error)) return "";
    auto run = domain_->FindStaticMethod("T", "Run", 0, error);
    if (!run) return "";
    // The text belongs to Lua, so it is copied inside the callback while the value is still on the
    // stack. The length is passed along because the text may contain zero bytes, and a result that
    // is not text leaves the answer empty.
    domain_->Call(*run, {}, 1, [&](lua_State* L, int base) {
      size_t len = 0;
      const char* text = lua_tolstring(L, base, &len);
      if (text) out.assign(text, len);
    }, error);
    return out;
  }

  // Read from the source tree, so the test sees the same SQL that is published.
  static std::string GameSql() { return dbtest::ReadBytes(fs::path(ZEPH_SOURCE_DIR) / "content/remote/database/game.sql"); }

  // Declared before the domain, and so destroyed after it: the binding in the domain works on this
  // service.
  DatabaseAdapterService service_;
  std::unique_ptr<platform::LuaDomain> domain_;
  std::vector<std::string> errors_;
  fs::path stored_;
};

TEST_F(DatabaseBindingTest, ModuleReadsTheTipsAndPraiseOfThePublishedDatabase) {
  UseDatabase(GameSql());
  // The two lines the default module uses for the loading-page tips.
  const std::string tips = R"(
    framework.database.open()
    local out = {}
    for _, lang in ipairs({'zh_cn', 'en_us'}) do
      local rows = framework.database.query("SELECT text FROM tips WHERE lang = ? ORDER BY id", lang)
      assert(#rows >= 3, lang)
      for _, row in ipairs(rows) do assert(#row.text > 0) out[#out + 1] = lang .. ':' .. row.text end
    end
    local praise = framework.database.query("SELECT band, min_fill, text FROM praise WHERE lang = 'en_us' ORDER BY band, id")
    for _, row in ipairs(praise) do out[#out + 1] = 'praise:' .. row.band .. ':' .. row.min_fill .. ':' .. row.text end
    return table.concat(out, '\n'))";
  std::string error;
  const std::string text = Run(tips, &error);
  ASSERT_EQ(error, "");
  EXPECT_NE(text.find("zh_cn:点击屏幕"), std::string::npos) << text;
  EXPECT_NE(text.find("en_us:Press on the left or right half"), std::string::npos) << text;

  // The English praise rows are the game's built-in praise bands, word for word and bound for bound.
  std::vector<std::string> want, got;
  // The expected lines are built from the default values in band order, and the query sorts by
  // band and id, so the two lists can be compared directly, order included.
  const auto bands = game::MatchSceneValues{}.praise;
  for (size_t band = 0; band < bands.size(); ++band)
    for (const auto& wording : bands[band].texts) want.push_back(std::to_string(band) + ":" + wording);
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("praise:")) continue;
    // In "praise:0:0.5:Nice" the prefix takes 7 characters, a is the colon after the band and b
    // the one after the bound. Whatever follows b is the wording, so it may contain colons itself.
    const size_t a = line.find(':', 7), b = line.find(':', a + 1);
    const auto band = static_cast<size_t>(std::stoi(line.substr(7, a - 7)));
    // Stops before the band is used as an index below.
    ASSERT_LT(band, bands.size()) << line;
    EXPECT_FLOAT_EQ(std::stof(line.substr(a + 1, b - a - 1)), bands[band].min) << line;
    got.push_back(std::to_string(band) + ":" + line.substr(b + 1));
  }
  EXPECT_EQ(got, want);
}

TEST_F(DatabaseBindingTest, CursorGettersAndRowsSeeEachKind) {
  // 300 is too big for a byte, so get_byte must give 300 - 256 = 44 while the wider getters keep
  // it. The blob starts with a zero byte to show that its length is kept.
  UseDatabase(R"(CREATE TABLE kinds(i INTEGER, r REAL, t TEXT, b BLOB, n);
                 INSERT INTO kinds VALUES (300, 2.5, 'a\nb', x'00FF', NULL);)");
  std::string error;
  // One query serves both ways of reading: it returns the rows as tables and leaves the cursor
  // before the first row, so db.read still finds it. A NULL cell is simply absent from its row
  // table. The four failing calls are caught so that their messages can be checked outside.
  const std::string out = Run(R"(
    local db = framework.database
    db.open()
    local rows, columns = db.query("SELECT i, r, t, b, n FROM kinds")
    assert(table.concat(columns, ',') == 'i,r,t,b,n')
    local row = rows[1]
    assert(math.type(row.i) == 'integer' and row.i == 300)
    assert(math.type(row.r) == 'float' and row.r == 2.5)
    assert(row.t == 'a\nb' and row.b == '\0\255' and row.n == nil)
    assert(db.read())
    assert(db.get_int(0) == 300 and db.get_byte(0) == 44 and db.get_short(0) == 300 and db.get_long(0) == 300)
    assert(db.get_float(1) == 2.5 and db.get_string(2) == 'a\nb' and db.is_null(4) and not db.is_null(0))
    local ok, e1 = pcall(db.get_int, 1)
    local ok2, e2 = pcall(db.get_string, 4)
    local ok3, e3 = pcall(db.get_int, 9)
    assert(not ok and not ok2 and not ok3)
    assert(not db.read())
    local ok4, e4 = pcall(db.query, "SELECT ?", {})
    return table.concat({e1, e2, e3, e4}, '|'))", &error);
  ASSERT_EQ(error, "");
  EXPECT_NE(out.find("GetInt: column 1 holds FLOAT, not INTEGER"), std::string::npos) << out;
  EXPECT_NE(out.find("GetString: column 4 holds NULL, not TEXT"), std::string::npos) << out;
  EXPECT_NE(out.find("column 9 is outside the row of 5 cells"), std::string::npos) << out;
  EXPECT_NE(out.find("query parameter 1 is a table"), std::string::npos) << out;
}

TEST_F(DatabaseBindingTest, TheModuleCanReadButNeverWrite) {
  UseDatabase(GameSql());
  // The whole file is compared afterwards, which catches a change in any table and not just in the
  // ones queried.
  const std::string before = dbtest::ReadBytes(stored_);
  std::string error;
  // The statements are spliced into a Lua list as quoted strings. They cover changing rows,
  // dropping a table, making a temporary one, creating other files, lifting the query_only setting
  // and loading an extension.
  const std::string hostile = "\"DELETE FROM tips\", \"UPDATE tips SET text = ''\", \"DROP TABLE tips\", "
                              "\"CREATE TEMP TABLE t(x)\", \"ATTACH '" + (dir() / "other.db").string() + "' AS o\", "
                              "\"VACUUM INTO '" + (dir() / "copy.db").string() + "'\", \"PRAGMA query_only = 0\", "
                              "\"SELECT load_extension('libm.so.6')\"";
  // The second open is tried first and must fail. Each statement in the list has to raise an
  // error, and the query after the loop shows that the connection still works and the table is
  // still there.
  const std::string out = Run(R"(
    local db = framework.database
    local out = {}
    db.open()
    local ok, e = pcall(db.open)
    out[#out + 1] = e
    for _, sql in ipairs({)" + hostile + R"(}) do
      local ok, e = pcall(db.query, sql)
      assert(not ok, sql)
      out[#out + 1] = e
    end
    assert(#db.query("SELECT id FROM tips") > 0)
    db.close()
    return table.concat(out, '\n'))", &error);
  ASSERT_EQ(error, "");
  EXPECT_NE(out.find("There is already an open connection"), std::string::npos) << out;
  EXPECT_NE(out.find("not authorized"), std::string::npos) << out;
  EXPECT_EQ(dbtest::ReadBytes(stored_), before);
  // ATTACH and VACUUM INTO would create these files, so their absence shows that the statements
  // had no effect on disk.
  EXPECT_FALSE(fs::exists(dir() / "other.db"));
  EXPECT_FALSE(fs::exists(dir() / "copy.db"));
  EXPECT_FALSE(service_.IsOpen());

  // With the file gone, opening has to fail and must not create an empty database in its place.
  // The fault reaches Lua as an error that pcall can catch.
  fs::remove(stored_);
  EXPECT_EQ(Run("local ok, e = pcall(framework.database.open) return e"),
            "Could not open database file: " + stored_.string() + " (unable to open database file)");
}

TEST_F(DatabaseBindingTest, AResultTooBigForTheModuleIsAnError) {
  // The recursive query makes 100000 rows of an id and a short text, far more than 2 MiB can hold
  // once they are Lua tables.
  UseDatabase("CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT);"
              "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 100000)"
              " INSERT INTO big SELECT x, 'row ' || x FROM c;",
              platform::LuaLimits{.instructionBudget = 10'000'000, .memoryLimitBytes = 2 * 1024 * 1024});
  std::string error;
  // Running out of memory must stay an error the module can catch. The ten-row query after it
  // shows that the domain is still usable and that the failed result no longer takes up the
  // memory.
  const std::string out = Run(R"(
    framework.database.open()
    local ok, e = pcall(framework.database.query, "SELECT id, v FROM big")
    assert(not ok)
    local small = framework.database.query("SELECT id FROM big WHERE id <= 10")
    return e .. '|' .. #small)", &error);
  ASSERT_EQ(error, "");
  EXPECT_NE(out.find("do not fit the module's memory limit"), std::string::npos) << out;
  EXPECT_NE(out.find("|10"), std::string::npos) << out;
}

}  // namespace
}  // namespace framework
