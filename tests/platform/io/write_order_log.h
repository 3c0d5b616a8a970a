#pragma once
// Watches, while it lives, the file calls that decide what a power cut leaves behind: data written
// to a file, the flushes that put it on disk (fdatasync, fsync, syncfs) and the renames that make a
// file another's content. A rename whose source still holds written data that no flush has
// covered is one a power cut could turn into an empty or torn file under the final name.
// The calls are this process's own (the test executable stands in front of the C library), so
// it sees exactly what the code under test asks of the system, in order.

#include <cstddef>
#include <string>
#include <vector>

namespace iotest {

class WriteOrderLog {
 public:
  WriteOrderLog();
  ~WriteOrderLog();
  WriteOrderLog(const WriteOrderLog&) = delete;
  WriteOrderLog& operator=(const WriteOrderLog&) = delete;

  // Sources of the renames made before their written data was flushed.
  std::vector<std::string> UnflushedRenames() const;
  std::size_t renames() const;
};

}  // namespace iotest
