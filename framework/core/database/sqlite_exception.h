#pragma once

#include <stdexcept>
#include <string>

namespace framework {

// The one error of the game database access that reaches its caller. what() is the fixed message of
// the failed step; detail() is SQLite's own account of why, when it gave one (for example "file is
// not a database"), and empty otherwise.
class SqliteException : public std::runtime_error {
 public:
  explicit SqliteException(const std::string& message, std::string detail = {})
      : std::runtime_error(message), detail_(std::move(detail)) {}

  const std::string& detail() const noexcept { return detail_; }
  // The message followed by the detail in parentheses, when there is one.
  std::string Describe() const { return detail_.empty() ? std::string(what()) : std::string(what()) + " (" + detail_ + ")"; }

 private:
  std::string detail_;
};

}  // namespace framework
