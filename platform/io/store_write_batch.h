#pragma once
// Writes many files into a WritableStore with one flush of the disk for all of them, instead of
// one per file (a flush costs far more than writing a small file). Each added file is written
// under a temporary name beside its final one ("<name>.tmp.<pid>.<n>"); a commit flushes the whole
// file system once (syncfs), then renames every file into place and flushes each folder once. A
// commit runs on the calling thread (Commit) or on a thread of the batch's own while the caller
// goes on adding files (CommitInBackground, collected by TakeFinished or the next Commit).
//
// The promise is WritableStore::Write's: a file under its final name is complete. A crash before a
// commit leaves only temporaries (WritableStore::RemoveStaleTemporaries removes them at the next
// launch) and the files are simply not there; a crash during a commit leaves each file complete
// under its final name or absent. Until its commit, readers of the store do not see an added file.
// A batch that is destroyed waits for its background commit and removes the temporaries of what
// was never committed. The batch itself is used from one thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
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
    void Append(Outcome&& later);
  };

  explicit StoreWriteBatch(WritableStore& store);
  StoreWriteBatch(WritableStore& store, Limits limits);
  ~StoreWriteBatch();
  StoreWriteBatch(const StoreWriteBatch&) = delete;
  StoreWriteBatch& operator=(const StoreWriteBatch&) = delete;

  // Writes `bytes` for `rel` (relative, as WritableStore::Write takes it) under a temporary name;
  // false with `error` for a refused path or a failed write (nothing of it is left).
  bool Add(std::string_view rel, std::string_view bytes, std::string* error = nullptr);
  // Waits for a background commit, then flushes and renames every file added since. Answers what
  // was committed and what failed since the last answer, in the order added. When a flush fails,
  // none of its files is renamed: each is reported failed, its temporary removed.
  Outcome Commit();
  // Hands every file added so far to a commit on the batch's own thread (after the one in flight,
  // if any, has ended) and returns at once.
  void CommitInBackground();
  // The outcome of background commits that have ended and were not answered yet; nothing while
  // none has (never waits).
  std::optional<Outcome> TakeFinished();

  size_t pendingFiles() const { return pending_.size(); }
  bool full() const { return pending_.size() >= limits_.maxFiles || pendingBytes_ >= limits_.maxBytes; }
  bool committing() const { return inFlight_.valid(); }

 private:
  struct Pending {
    std::string rel;
    std::filesystem::path final;
    std::filesystem::path temp;
  };
  static Outcome CommitFiles(const std::filesystem::path& root, std::vector<Pending> files);
  void WaitForInFlight();

  WritableStore& store_;
  Limits limits_;
  std::vector<Pending> pending_;
  uint64_t pendingBytes_ = 0;
  std::future<Outcome> inFlight_;
  std::optional<Outcome> finished_;  // ended in the background, not answered yet
};

}  // namespace platform
