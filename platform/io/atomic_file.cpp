/*
 * Writes bytes to a uniquely named temporary file beside the target, flushes it and renames it
 * into place. WriteFileAtomic runs the whole sequence, while the pieces can also be called
 * separately by a writer that orders its own flushes and renames. The only shared state is the
 * cached process id and the serial number, both atomic.
 */
#include "platform/io/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {
namespace {

std::atomic<unsigned> gSerial{0};

// The process id in temporary names; read again after a fork.
std::atomic<pid_t> gPid{0};
// A forked child inherits gSerial and would otherwise produce its parent's names. The handler,
// registered once, zeroes the cached id in the child, so the next call asks getpid() again.
pid_t ProcessId() {
  static const bool registered = [] {
    ::pthread_atfork(nullptr, nullptr, [] { gPid.store(0); });
    return true;
  }();
  (void)registered;
  pid_t pid = gPid.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = ::getpid();
    gPid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what;
}

bool WriteAllFd(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // write() may take only part of the bytes: if 4 of 10 are accepted, the loop goes on with the
    // remaining 6. An interrupted call is repeated.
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

}  // namespace

bool SyncFolder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which here means the current directory.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& path) {
  std::filesystem::path temp = path;
  // For "a/b.json" in process 4711 the first name is "a/b.json.tmp.4711.0". Staying in the
  // target's folder keeps the rename within one directory.
  temp += ".tmp." + std::to_string(ProcessId()) + "." + std::to_string(gSerial.fetch_add(1));
  return temp;
}

bool WriteTemporary(const std::filesystem::path& path, const std::filesystem::path& temp, std::string_view bytes,
                    bool flush, std::string* error) {
  if (path.empty() || !path.has_filename()) {
    SetError(error, "no file name in path '" + path.string() + "'");
    return false;
  }
  // O_EXCL makes an existing temporary name an error, so another writer's file is not overwritten.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(temp.c_str(), kFlags, 0644);
  const std::filesystem::path folder = path.parent_path();
  // Folders are created only after the first open reports a missing one, which spares the usual
  // case that work.
  if (fd < 0 && errno == ENOENT && !folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      SetError(error, "cannot create folder '" + folder.string() + "': " + ec.message());
      return false;
    }
    fd = ::open(temp.c_str(), kFlags, 0644);
  }
  if (fd < 0) {
    SetError(error, "cannot create '" + temp.string() + "': " + std::strerror(errno));
    return false;
  }
  // Every failure names the file it was for (a full disk shows in write, fdatasync or close).
  const std::string failedFor = "cannot write '" + path.string() + "': ";
  bool ok = WriteAllFd(fd, bytes);
  std::string why = ok ? "" : failedFor + std::strerror(errno);
  // The data and the size must be on disk before a rename makes them the file's content.
  if (ok && flush && ::fdatasync(fd) != 0) {
    ok = false;
    why = failedFor + "fdatasync: " + std::strerror(errno);
  }
  // The descriptor is closed after a failed write too, but a close error is recorded only if
  // nothing failed earlier, so the first reason is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = failedFor + "close: " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temp.c_str());
    SetError(error, why);
  }
  return ok;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  const std::filesystem::path temp = TemporaryPathFor(path);
  if (!WriteTemporary(path, temp, bytes, true, error)) return false;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    // The message is built before unlink, which could change errno.
    SetError(error, "cannot rename into '" + path.string() + "': " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  // The new content is already in place here, so the folder flush does not affect the return
  // value.
  SyncFolder(path.parent_path());
  return true;
}

}  // namespace platform
