#pragma once
// Replaces a file so that a crash at any moment leaves the old content or the new, never a torn
// file: the bytes go to a temporary name in the same folder, are flushed (fdatasync: the data and
// the size), renamed over the target, and the folder is flushed (fsync) so that the rename lasts. Parent folders are created. On failure the temporary file is
// removed, the old file is untouched and `error` (when given) says why.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error);

}  // namespace platform
