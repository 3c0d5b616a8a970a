#pragma once
// Writes many files into a WritableStore with one flush of the disk for all of them, instead of
// one per file (a flush costs far more than writing a small file). Each added file is written
// under a temporary name beside its final one ("<name>.tmp.<pid>.<n>"); Commit flushes the whole
// file system once (syncfs), then renames every file into place and flushes each folder once.
//
// The promise is WritableStore::Write's: a file under its final name is complete. A crash before
// Commit leaves only temporaries (WritableStore::RemoveStaleTemporaries removes them at the next
// launch) and the files are simply not there; a crash during Commit leaves each file complete
// under its final name or absent. Until Commit, readers of the store do not see the added files.
// A batch that is destroyed uncommitted removes its temporaries. One thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/writable_store.h"

namespace platform {

class StoreWriteBatch {
 public:
  // When a batch holds this much, full() asks its owner to commit.
  struct Limits {
    size_t maxFiles = 1024;
    uint64_t maxBytes = 32ull << 20;
  };
  struct Failure {
    std::string rel;
    std::string error;
  };
  struct Outcome {
    std::vector<std::string> committed;  // relative paths now under their final names, in order added
    std::vector<Failure> failed;
  };

  explicit StoreWriteBatch(WritableStore& store);
  StoreWriteBatch(WritableStore& store, Limits limits);
  ~StoreWriteBatch();
  StoreWriteBatch(const StoreWriteBatch&) = delete;
  StoreWriteBatch& operator=(const StoreWriteBatch&) = delete;

  // Writes `bytes` for `rel` (relative, as WritableStore::Write takes it) under a temporary name;
  // false with `error` for a refused path or a failed write (nothing of it is left).
  bool Add(std::string_view rel, std::string_view bytes, std::string* error = nullptr);
  // Flushes and renames every added file. When the flush fails, no file is renamed and each is
  // reported failed, its temporary removed.
  Outcome Commit();

  size_t pendingFiles() const { return pending_.size(); }
  uint64_t pendingBytes() const { return pendingBytes_; }
  bool full() const { return pending_.size() >= limits_.maxFiles || pendingBytes_ >= limits_.maxBytes; }

 private:
  struct Pending {
    std::string rel;
    std::filesystem::path final;
    std::filesystem::path temp;
  };
  void Discard();

  WritableStore& store_;
  Limits limits_;
  std::vector<Pending> pending_;
  uint64_t pendingBytes_ = 0;
};

}  // namespace platform
