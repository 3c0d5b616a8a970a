#pragma once
// What the fuzz targets share: a scratch folder of this process for parsers that read files, and
// a quiet console (every rejected input would log a line; set ZEPH_FUZZ_VERBOSE=1 to see them when
// reproducing a crash).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fuzzsupport {

// A folder of this process (under /dev/shm, else $TMPDIR or /tmp), made on first use and removed
// at exit.
const std::filesystem::path& ScratchDir();

// Replaces `file` with `bytes` (parent folders made as needed); aborts when that fails, since a
// target that cannot write its input would fuzz nothing.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzzsupport
