#include "platform/io/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {
namespace {

std::atomic<unsigned> gSerial{0};

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what;
}

bool WriteAllFd(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  if (path.empty() || !path.has_filename()) {
    SetError(error, "no file name in path '" + path.string() + "'");
    return false;
  }
  const std::filesystem::path folder = path.parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      SetError(error, "cannot create folder '" + folder.string() + "': " + ec.message());
      return false;
    }
  }
  std::filesystem::path temp = path;
  temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(gSerial.fetch_add(1));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, "cannot create '" + temp.string() + "': " + std::strerror(errno));
    return false;
  }
  // Every failure names the file it was for (a full disk shows in write, fdatasync or close).
  const std::string failedFor = "cannot write '" + path.string() + "': ";
  bool ok = WriteAllFd(fd, bytes);
  std::string why = ok ? "" : failedFor + std::strerror(errno);
  // The data and the size must be on disk before the rename makes them the file's content.
  if (ok && ::fdatasync(fd) != 0) {
    ok = false;
    why = failedFor + "fdatasync: " + std::strerror(errno);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = failedFor + "close: " + std::strerror(errno);
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    why = "cannot rename into '" + path.string() + "': " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temp.c_str());
    SetError(error, why);
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace platform
