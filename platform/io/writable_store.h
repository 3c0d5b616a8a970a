#pragma once
// The application's writable data folder. Every write is atomic (atomic_file.h): a reader, or a
// launch after a power cut, sees the old file or the new one, never a part of either.
// Paths are relative with '/' separators; an absolute path, an empty path or a ".." segment is
// refused (false / nothing, with an error text where one is asked for).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class WritableStore {
 public:
  explicit WritableStore(std::filesystem::path root);

  bool Exists(std::string_view rel) const;
  // The whole file; nothing when absent, unreadable, not a regular file or longer than maxBytes.
  std::optional<std::string> ReadAll(std::string_view rel, uint64_t maxBytes = 256ull * 1024 * 1024) const;
  // Creates or replaces the file atomically; creates the parent folders. A file that already holds
  // exactly `bytes` is left as it is (it is complete and on the disk already): a launch that finds
  // nothing new pays for no flush.
  bool Write(std::string_view rel, std::string_view bytes, std::string* error = nullptr);
  // Removes a file, or a folder with its content. A path that does not exist is a success.
  bool Delete(std::string_view rel, std::string* error = nullptr);
  // Removes the temporaries that writes of processes no longer running left behind (a write killed
  // between creating its temporary and renaming it leaves "<name>.tmp.<pid>.<n>"); answers how many.
  // Temporaries of this process and of live ones stay.
  size_t RemoveStaleTemporaries() const;
  // root / rel; empty when rel is refused.
  std::filesystem::path FullPath(std::string_view rel) const;
  const std::filesystem::path& root() const { return root_; }

  // True for a non-empty relative path without "..", "." or empty segments, NUL or backslash.
  static bool IsSafeRelativePath(std::string_view rel);

 private:
  std::filesystem::path root_;
};

}  // namespace platform
