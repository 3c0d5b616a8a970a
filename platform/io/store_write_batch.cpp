/*
 * Collects files as temporaries and moves them into place a batch at a time. Add writes one
 * temporary and records it in pending_; Commit and CommitInBackground both move that list into
 * CommitFiles, which uses no member and so can run on another thread. A background result travels
 * from inFlight_ to finished_, where it stays until Commit or TakeFinished hands it out. At most
 * one background commit is in flight, since starting another first waits for the last.
 */
#include "platform/io/store_write_batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/io/atomic_file.h"

namespace platform {

void StoreWriteBatch::Outcome::Append(Outcome&& later) {
  committed.insert(committed.end(), std::make_move_iterator(later.committed.begin()),
                   std::make_move_iterator(later.committed.end()));
  failed.insert(failed.end(), std::make_move_iterator(later.failed.begin()), std::make_move_iterator(later.failed.end()));
}

StoreWriteBatch::StoreWriteBatch(WritableStore& store) : StoreWriteBatch(store, Limits{}) {}

StoreWriteBatch::StoreWriteBatch(WritableStore& store, Limits limits) : store_(store), limits_(limits) {}

// Files in flight belong to the background task, which renames or unlinks them itself; only those
// still in pending_ are removed here. Outcomes not yet collected are lost.
StoreWriteBatch::~StoreWriteBatch() {
  if (inFlight_.valid()) inFlight_.wait();
  for (const auto& p : pending_) ::unlink(p.temp.c_str());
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

// get() leaves inFlight_ invalid, which is also what committing() reports. The result is appended
// to finished_ rather than replacing it, so two background commits between answers lose nothing
// and keep their order.
void StoreWriteBatch::WaitForInFlight() {
  if (!inFlight_.valid()) return;
  Outcome done = inFlight_.get();
  if (finished_) {
    finished_->Append(std::move(done));
  } else {
    finished_ = std::move(done);
  }
}

StoreWriteBatch::Outcome StoreWriteBatch::Commit() {
  WaitForInFlight();
  Outcome outcome = finished_ ? std::move(*finished_) : Outcome{};
  // A moved-from optional still holds a value, so without the reset the next answer would begin
  // with a hollow outcome.
  finished_.reset();
  pendingBytes_ = 0;
  outcome.Append(CommitFiles(store_.root(), std::move(pending_)));
  pending_.clear();
  return outcome;
}

void StoreWriteBatch::CommitInBackground() {
  if (pending_.empty()) return;
  WaitForInFlight();
  pendingBytes_ = 0;
  // std::async stores its own copies of the root and the list, so the task shares no data with the
  // batch while Add refills pending_.
  inFlight_ = std::async(std::launch::async, &StoreWriteBatch::CommitFiles, store_.root(), std::move(pending_));
  pending_.clear();
}

std::optional<StoreWriteBatch::Outcome> StoreWriteBatch::TakeFinished() {
  if (inFlight_.valid() && inFlight_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) WaitForInFlight();
  std::optional<Outcome> outcome = std::move(finished_);
  finished_.reset();
  return outcome;
}

StoreWriteBatch::Outcome StoreWriteBatch::CommitFiles(const std::filesystem::path& root, std::vector<Pending> files) {
  Outcome outcome;
  if (files.empty()) return outcome;
  // One flush for every file of the batch: their data and sizes are on disk before any of them is
  // renamed into place.
  std::string flushError;
#ifdef __EMSCRIPTEN__
  // No syncfs in WebAssembly's C library: each file of the batch is flushed by itself.
  (void)root;
  for (const auto& p : files) {
    const int fd = ::open(p.temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) flushError = "cannot flush '" + p.temp.string() + "': " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (!flushError.empty()) break;
  }
#else
  // syncfs takes any descriptor on the file system to be flushed; the store's root serves as one.
  const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    flushError = "cannot open '" + root.string() + "': " + std::strerror(errno);
  } else {
    if (::syncfs(rootFd) != 0) flushError = std::string("syncfs: ") + std::strerror(errno);
    ::close(rootFd);
  }
#endif
  if (!flushError.empty()) {
    for (const auto& p : files) {
      outcome.failed.push_back({p.rel, "cannot write '" + p.final.string() + "': " + flushError});
      ::unlink(p.temp.c_str());
    }
    return outcome;
  }
  std::set<std::filesystem::path> folders;
  for (const auto& p : files) {
    // Renames follow the order of adding, so for a path added twice the later content stays, and
    // the path is listed twice. A failed rename costs only its own file.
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
  return outcome;
}

}  // namespace platform
