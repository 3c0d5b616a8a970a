#pragma once
// An exclusive advisory lock on a lock file, held for the object's lifetime, so that two processes
// never share one data folder. Released by the system when the process dies, however it dies.

#include <filesystem>
#include <string>

namespace engine {

class FileLock {
 public:
  enum class Result { Held, InUse, Failed };

  // Creates the lock file when absent and tries the lock once, without waiting.
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  Result result() const { return result_; }
  // Why the lock is not held (empty when it is).
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  Result result_ = Result::Failed;
  std::string error_;
};

}  // namespace engine
