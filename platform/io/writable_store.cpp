/*
 * Maps relative paths onto files under one root. FullPath is the gate for the path-taking
 * operations: it returns an empty path for a refused name, and each caller checks for that before
 * touching the disk. RemoveStaleTemporaries instead walks the whole tree and decides from the file
 * names alone which process wrote a temporary.
 */
#include "platform/io/writable_store.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <system_error>

#include "platform/io/atomic_file.h"

namespace platform {
namespace {

void SetError(std::string* error, std::string what) {
  if (error) *error = std::move(what);
}

// The writer's process id when `name` is a temporary of WriteFileAtomic ("<name>.tmp.<pid>.<n>").
std::optional<pid_t> TemporaryOwner(const std::string& name) {
  // The last mark counts, as the stored name may itself contain ".tmp.". For "a.json.tmp.412.7"
  // the mark is at 6, the rest is "412.7" and the owner is 412; "a.json.tmp.412" has no serial and
  // is left alone.
  const size_t mark = name.rfind(".tmp.");
  if (mark == std::string::npos || mark == 0) return std::nullopt;
  const std::string_view rest = std::string_view(name).substr(mark + 5);
  const size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= rest.size()) return std::nullopt;
  long pid = 0, serial = 0;
  const auto* pidEnd = rest.data() + dot;
  // Zero and negative ids must not reach kill(), where they address process groups instead of one
  // process.
  if (std::from_chars(rest.data(), pidEnd, pid).ptr != pidEnd || pid <= 0) return std::nullopt;
  const auto* end = rest.data() + rest.size();
  if (std::from_chars(pidEnd + 1, end, serial).ptr != end) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only tests for the process; EPERM means that it exists but belongs
// to someone else. A reused id therefore keeps an old temporary, which errs towards not deleting.
bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

size_t WritableStore::RemoveStaleTemporaries() const {
  size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const auto owner = TemporaryOwner(it->path().filename().string());
    if (!owner || *owner == ::getpid() || ProcessRuns(*owner)) continue;
    std::error_code gone;
    if (std::filesystem::remove(it->path(), gone)) ++removed;
  }
  return removed;
}

WritableStore::WritableStore(std::filesystem::path root) : root_(std::move(root)) {}

bool WritableStore::IsSafeRelativePath(std::string_view rel) {
  if (rel.empty() || rel.front() == '/') return false;
  size_t start = 0;
  // The bound is <= so that a trailing slash yields a last, empty segment: for "a/" start reaches
  // 2, equal to the size, and the path is refused. For "a" it also reaches 2, past the size of 1,
  // and the loop ends.
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    std::string_view seg = rel.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char c : seg)
      if (c == '\0' || c == '\\') return false;
    start = end + 1;
  }
  return true;
}

std::filesystem::path WritableStore::FullPath(std::string_view rel) const {
  if (!IsSafeRelativePath(rel)) return {};
  return root_ / std::filesystem::path(std::string(rel));
}

bool WritableStore::Exists(std::string_view rel) const {
  auto full = FullPath(rel);
  if (full.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(full, ec);
}

std::optional<std::string> WritableStore::ReadAll(std::string_view rel, uint64_t maxBytes) const {
  auto full = FullPath(rel);
  if (full.empty()) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  std::ifstream in(full, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  // A failed tellg gives -1, which turns into the largest uint64_t and so exceeds any smaller
  // maxBytes. The limit is tested before the buffer is allocated.
  auto size = static_cast<uint64_t>(in.tellg());
  if (size > maxBytes) return std::nullopt;
  in.seekg(0);
  std::string bytes(size, '\0');
  if (size > 0 && !in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

bool WritableStore::Write(std::string_view rel, std::string_view bytes, std::string* error) {
  auto full = FullPath(rel);
  if (full.empty()) {
    SetError(error, "refused path '" + std::string(rel) + "'");
    return false;
  }
  constexpr uint64_t kCompareLimit = 4ull << 20;
  std::error_code ec;
  // Sizes are compared first, so the old file is read only when its length matches. Content above
  // 4 MiB is written without comparing.
  if (bytes.size() <= kCompareLimit && std::filesystem::is_regular_file(full, ec) &&
      std::filesystem::file_size(full, ec) == bytes.size() && !ec) {
    if (auto held = ReadAll(rel, kCompareLimit); held && *held == bytes) return true;
  }
  return WriteFileAtomic(full, bytes, error);
}

bool WritableStore::Delete(std::string_view rel, std::string* error) {
  // An empty rel is refused here, so remove_all can't be pointed at the root by an empty name.
  auto full = FullPath(rel);
  if (full.empty()) {
    SetError(error, "refused path '" + std::string(rel) + "'");
    return false;
  }
  std::error_code ec;
  std::filesystem::remove_all(full, ec);
  if (ec) {
    SetError(error, "cannot delete '" + full.string() + "': " + ec.message());
    return false;
  }
  return true;
}

}  // namespace platform
