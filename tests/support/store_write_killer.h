/*
 * Install copies SQLite's default VFS, puts its own xOpen into the copy and registers that as the
 * new default, so connections opened later without naming a VFS go through it. Open places a small
 * wrapper in front of the base layer's file object and gives it a method table that forwards to
 * that object. Only xWrite does more: it compares a process-wide counter with the limit set by
 * Install.
 */
#pragma once
// For crash tests in a child process: an SQLite file layer, made the default, that counts the
// writes reaching the store's files and kills the process with SIGKILL right after the n-th one,
// so that what is on disk is exactly what a kill at that moment leaves.

#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace testsupport {

class StoreWriteKiller {
 public:
  // killAfter 0: count only. Call once per process, before the store opens.
  static void Install(long killAfter) {
    killAfter_ = killAfter;
    // The lookup must come before the registration: once vfs_ is the default, the same call would
    // return vfs_ itself and Open would forward to Open without end.
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "write-killer";
    // SQLite allocates szOsFile bytes for each open file, so the size must cover the wrapper and
    // the base layer's object right behind it; with a 16-byte File, the real object starts at
    // offset 16.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.xOpen = Open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  static long writes() { return writes_.load(); }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = base_->xOpen(base_, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK || !file->real->pMethods) {
      // A null pMethods tells SQLite not to call xClose on this file.
      file->base.pMethods = nullptr;
      return rc;
    }
    static sqlite3_io_methods methods = Methods(file->real->pMethods);
    file->base.pMethods = &methods;
    return rc;
  }

  static sqlite3_io_methods Methods(const sqlite3_io_methods* r) {
    sqlite3_io_methods m{};
    // The version is the base layer's, so SQLite uses the shared-memory and xFetch entries only
    // where that layer offers them.
    m.iVersion = r->iVersion;
    m.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    m.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), p, n, o); };
    m.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
      const int rc = Real(f)->pMethods->xWrite(Real(f), p, n, o);
      // The real write comes first, so with killAfter_ 3 the third write has been made when the
      // process dies. Failed writes count too. The atomic increment lets just one thread hit the
      // limit, and the first count is 1, so a limit of 0 is not met.
      if (++writes_ == killAfter_) raise(SIGKILL);
      return rc;
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); };
    m.xSync = [](sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); };
    m.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
    m.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* o) { return Real(f)->pMethods->xCheckReservedLock(Real(f), o); };
    m.xFileControl = [](sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); };
    m.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
    m.xShmMap = [](sqlite3_file* f, int i, int s, int e, void volatile** p) {
      return Real(f)->pMethods->xShmMap(Real(f), i, s, e, p);
    };
    m.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); };
    m.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
    m.xShmUnmap = [](sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
    m.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); };
    m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); };
    return m;
  }

  static inline sqlite3_vfs* base_ = nullptr;
  static inline sqlite3_vfs vfs_{};
  static inline long killAfter_ = 0;
  static inline std::atomic<long> writes_{0};
};

}  // namespace testsupport
