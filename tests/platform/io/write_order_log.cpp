/*
 * Defines write, the flush calls and rename in front of the C library's, to catch files renamed
 * before their data was flushed. While a WriteOrderLog lives, a write puts the file's path in a
 * shared set, a successful flush takes it out, and a rename whose source is still in the set is
 * recorded. The state is one per process, so only one log should be alive at a time.
 */
#include "tests/platform/io/write_order_log.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace iotest {
namespace {

struct State {
  std::mutex mutex;
  std::set<std::string> unflushed;  // files with data written since their last flush
  std::vector<std::string> unflushedRenames;
  std::size_t renames = 0;
};

// Atomic because file calls may come from any thread; while it is false the wrappers only forward.
std::atomic<bool> gArmed{false};
State& TheState() {
  static State state;
  return state;
}

std::string PathOf(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::string Canonical(const char* path) {
  std::error_code ec;
  // /proc reports paths with symbolic links resolved; the rename source must be resolved too, or
  // it would not match the name stored by write.
  const auto canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::string(path) : canonical.string();
}

template <class Fn>
Fn Next(const char* name) {
  // RTLD_NEXT skips this definition; a plain lookup could return the wrapper itself and recurse
  // forever.
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

void Flushed(int fd) {
  if (!gArmed.load()) return;
  const std::string path = PathOf(fd);
  std::lock_guard lock(TheState().mutex);
  TheState().unflushed.erase(path);
}

}  // namespace

WriteOrderLog::WriteOrderLog() {
  {
    std::lock_guard lock(TheState().mutex);
    TheState().unflushed.clear();
    TheState().unflushedRenames.clear();
    TheState().renames = 0;
  }
  gArmed.store(true);
}

WriteOrderLog::~WriteOrderLog() { gArmed.store(false); }

std::vector<std::string> WriteOrderLog::UnflushedRenames() const {
  std::lock_guard lock(TheState().mutex);
  return TheState().unflushedRenames;
}

std::size_t WriteOrderLog::renames() const {
  std::lock_guard lock(TheState().mutex);
  return TheState().renames;
}

}  // namespace iotest

// The calls watched, in front of the C library's; each does what the library's does.
extern "C" {

ssize_t write(int fd, const void* bytes, size_t count) {
  static const auto next = iotest::Next<ssize_t (*)(int, const void*, size_t)>("write");
  const ssize_t n = next(fd, bytes, count);
  if (n > 0 && iotest::gArmed.load()) {
    const std::string path = iotest::PathOf(fd);
    // Pipes and sockets have names such as "pipe:[123]", without a leading slash, and are left
    // out.
    if (!path.empty() && path.front() == '/') {
      std::lock_guard lock(iotest::TheState().mutex);
      iotest::TheState().unflushed.insert(path);
    }
  }
  return n;
}

int fdatasync(int fd) {
  static const auto next = iotest::Next<int (*)(int)>("fdatasync");
  const int rc = next(fd);
  // A failed flush leaves the path in the set, so a rename after it still counts as unflushed.
  if (rc == 0) iotest::Flushed(fd);
  return rc;
}

int fsync(int fd) {
  static const auto next = iotest::Next<int (*)(int)>("fsync");
  const int rc = next(fd);
  if (rc == 0) iotest::Flushed(fd);
  return rc;
}

int syncfs(int fd) {
  static const auto next = iotest::Next<int (*)(int)>("syncfs");
  const int rc = next(fd);
  if (rc == 0 && iotest::gArmed.load()) {
    std::lock_guard lock(iotest::TheState().mutex);
    // syncfs covers a whole file system, so every path is dropped, which assumes the watched files
    // share one.
    iotest::TheState().unflushed.clear();
  }
  return rc;
}

int rename(const char* from, const char* to) {
  static const auto next = iotest::Next<int (*)(const char*, const char*)>("rename");
  if (iotest::gArmed.load()) {
    const std::string source = iotest::Canonical(from);
    std::lock_guard lock(iotest::TheState().mutex);
    auto& state = iotest::TheState();
    ++state.renames;
    // erase both tests and forgets: write, flush, rename returns 0 here, while write, rename
    // returns 1 and records the source.
    if (state.unflushed.erase(source) > 0) state.unflushedRenames.push_back(source);
  }
  return next(from, to);
}

}  // extern "C"
