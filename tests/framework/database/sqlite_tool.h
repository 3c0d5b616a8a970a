#pragma once
// Database files for the tests, made by the sqlite3 command-line tool (the fixture skips when the
// tool is absent).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace dbtest {

// The sqlite3 tool on PATH, or none.
inline std::optional<std::filesystem::path> FindSqlite3() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::filesystem::path candidate = std::filesystem::path(dir) / "sqlite3";
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A temporary folder and a way to make database files in it from SQL.
class SqliteFixture : public testing::Test {
 protected:
  void SetUp() override {
    tool_ = FindSqlite3();
    if (!tool_) GTEST_SKIP() << "the sqlite3 command-line tool is not installed; skipping";
  }

  // Runs `sql` with the sqlite3 tool into a fresh file `name` in the temporary folder.
  std::filesystem::path MakeDatabase(const std::string& name, const std::string& sql) {
    const auto file = dir_.path() / name;
    const auto script = dir_.path() / (name + ".sql");
    WriteBytes(script, sql);
    std::filesystem::remove(file);
    const std::string command = "'" + tool_->string() + "' -bail '" + file.string() + "' < '" + script.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
  }

  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  testsupport::TempDir dir_;
  std::optional<std::filesystem::path> tool_;
};

}  // namespace dbtest
