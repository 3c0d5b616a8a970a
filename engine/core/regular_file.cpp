/*
 * Opens the path first and judges the open descriptor, so the type check, the size check and the
 * reads all concern the same file even if the path is replaced meanwhile. Each failure after the
 * open clears ok and falls through to the single close.
 */
#include "engine/core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

RegularFile::Result RegularFile::Read(const std::filesystem::path& file, size_t cap, std::string& text,
                                      std::string& fault) {
  text.clear();
  // Non-blocking, so that opening a pipe with no writer returns at once.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return Result::Missing;
    fault = std::string("cannot be read: ") + std::strerror(errno);
    return Result::Refused;
  }
  const auto tooLarge = "is larger than " + std::to_string(cap) + " bytes";
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    fault = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    fault = "is not a regular file";
    ok = false;
  } else if (static_cast<unsigned long long>(st.st_size) > cap) {
    fault = tooLarge;
    ok = false;
  }
  char buf[8192];
  // The bytes are counted again because the size from fstat can go stale: with a cap of 10000 and
  // 8192 bytes held, a read of 1808 is kept and one of 1809 refused.
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fault = std::string("cannot be read: ") + std::strerror(errno);
      ok = false;
    } else if (text.size() + static_cast<size_t>(n) > cap) {  // it grew while being read
      fault = tooLarge;
      ok = false;
    } else {
      text.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  // A refusal halfway through leaves no partial text behind.
  if (!ok) text.clear();
  return ok ? Result::Read : Result::Refused;
}

}  // namespace engine
