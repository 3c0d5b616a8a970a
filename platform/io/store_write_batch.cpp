#include "platform/io/store_write_batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/io/atomic_file.h"

namespace platform {

StoreWriteBatch::StoreWriteBatch(WritableStore& store) : StoreWriteBatch(store, Limits{}) {}

StoreWriteBatch::StoreWriteBatch(WritableStore& store, Limits limits) : store_(store), limits_(limits) {}

StoreWriteBatch::~StoreWriteBatch() { Discard(); }

void StoreWriteBatch::Discard() {
  for (const auto& p : pending_) ::unlink(p.temp.c_str());
  pending_.clear();
  pendingBytes_ = 0;
}

bool StoreWriteBatch::Add(std::string_view rel, std::string_view bytes, std::string* error) {
  std::filesystem::path full = store_.FullPath(rel);
  if (full.empty()) {
    if (error) *error = "refused path '" + std::string(rel) + "'";
    return false;
  }
  std::filesystem::path temp = TemporaryPathFor(full);
  if (!WriteTemporary(full, temp, bytes, false, error)) return false;
  pending_.push_back(Pending{std::string(rel), std::move(full), std::move(temp)});
  pendingBytes_ += bytes.size();
  return true;
}

StoreWriteBatch::Outcome StoreWriteBatch::Commit() {
  Outcome outcome;
  if (pending_.empty()) return outcome;
  // One flush for every file of the batch: their data and sizes are on disk before any of them is
  // renamed into place.
  std::string flushError;
  const int rootFd = ::open(store_.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    flushError = "cannot open '" + store_.root().string() + "': " + std::strerror(errno);
  } else {
    if (::syncfs(rootFd) != 0) flushError = std::string("syncfs: ") + std::strerror(errno);
    ::close(rootFd);
  }
  if (!flushError.empty()) {
    for (const auto& p : pending_) outcome.failed.push_back({p.rel, "cannot write '" + p.final.string() + "': " + flushError});
    Discard();
    return outcome;
  }
  std::set<std::filesystem::path> folders;
  for (const auto& p : pending_) {
    if (::rename(p.temp.c_str(), p.final.c_str()) != 0) {
      outcome.failed.push_back({p.rel, "cannot rename into '" + p.final.string() + "': " + std::strerror(errno)});
      ::unlink(p.temp.c_str());
      continue;
    }
    folders.insert(p.final.parent_path());
    outcome.committed.push_back(p.rel);
  }
  // A rename that does not last is harmless (the file is absent after a crash, its temporary is
  // removed at the next launch), but the folders are flushed so that committed files stay.
  for (const auto& folder : folders) SyncFolder(folder);
  pending_.clear();
  pendingBytes_ = 0;
  return outcome;
}

}  // namespace platform
