/*
 * Opens or creates the lock file and tries flock once without blocking. The open descriptor
 * carries the lock, so closing it in the destructor gives the lock up.
 */
#include "engine/store/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

FileLock::FileLock(const std::filesystem::path& file) {
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    result_ = Result::Held;
    return;
  }
  // errno is copied at once, because later calls may change it.
  const int err = errno;
  result_ = err == EWOULDBLOCK ? Result::InUse : Result::Failed;
  error_ = err == EWOULDBLOCK ? "in use by another process" : std::strerror(err);
  ::close(fd_);
  fd_ = -1;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
