#pragma once
// A database file made from an SQL script.

#include <string>

namespace tools {

// Runs `script` into a fresh SQLite database and returns the file's bytes (vacuumed, so equal
// scripts give equal files with one SQLite version). False with `error` on an SQL error.
bool BuildSqliteImage(const std::string& script, std::string& bytes, std::string& error);

}  // namespace tools
