#pragma once
// Replaces a file so that a crash at any moment leaves the old content or the new, never a torn
// file: the bytes go to a temporary name in the same folder, are flushed (fdatasync: the data and
// the size), renamed over the target, and the folder is flushed (fsync) so that the rename lasts.
// Parent folders are created. On failure the temporary file is removed, the old file is untouched
// and `error` (when given) says why.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error);

// The pieces of an atomic write, for writers that flush many files at once (StoreWriteBatch).

// "<path>.tmp.<pid>.<n>", unique within this process: the name a file has while it is written.
// WritableStore::RemoveStaleTemporaries removes those of processes no longer running.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& path);
// Creates the parent folders of `path` and the new file `temp` beside it, writes `bytes` and, when
// `flush`, fdatasyncs it; closes it. On failure `temp` is removed and `error` names `path`.
bool WriteTemporary(const std::filesystem::path& path, const std::filesystem::path& temp, std::string_view bytes,
                    bool flush, std::string* error);
// fsync of a folder, so that renames and new names in it last; false when it cannot be flushed.
bool SyncFolder(const std::filesystem::path& folder);

}  // namespace platform
