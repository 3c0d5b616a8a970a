/*
 * Indexes a folder once and then serves lookups and whole-file reads from it. Index must run
 * first, since Read goes through Exists and Exists knows only the indexed names.
 */
#include "platform/io/packaged_files.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/io/writable_store.h"

namespace platform {

PackagedFiles::PackagedFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path PackagedFiles::DefaultRoot() {
  // A variable that is set but empty counts as unset; the fallback is the path compiled in under
  // the same name.
  if (const char* dir = std::getenv("ZEPH_CONTENT_DIR"); dir && *dir) return std::filesystem::path(dir) / "packaged";
  return std::filesystem::path(ZEPH_CONTENT_DIR) / "packaged";
}

void PackagedFiles::Index() {
  if (indexed_) return;
  // Set before the folder is looked at, so a root that is missing now is not tried again later.
  indexed_ = true;
  std::error_code ec;
  if (!std::filesystem::is_directory(root_, ec)) return;
  auto it = std::filesystem::recursive_directory_iterator(root_, ec);
  // An error while walking ends the loop without throwing and keeps the files found so far.
  for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    // generic_string writes '/' on every platform, the form in which Exists looks names up.
    files_.insert(std::filesystem::relative(it->path(), root_, typeError).generic_string());
  }
}

bool PackagedFiles::Exists(std::string_view relPath) const {
  if (!WritableStore::IsSafeRelativePath(relPath)) return false;
  return files_.count(std::string(relPath)) > 0;
}

std::optional<std::string> PackagedFiles::Read(std::string_view relPath) const {
  if (!Exists(relPath)) return std::nullopt;
  std::ifstream in(root_ / std::string(relPath), std::ios::binary);
  // An indexed file may have been removed since; an empty file still gives an empty string, not
  // nothing.
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace platform
