#pragma once

#include <string>
#include <typeinfo>

namespace framework {

// A DataTable getter asked for a kind of value that the cell does not hold (a NULL cell holds none).
class DataTableCastError : public std::bad_cast {
 public:
  explicit DataTableCastError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace framework
