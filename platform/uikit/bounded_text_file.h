#pragma once
// Reads a text file of the built-in resources with a size cap: the name may not leave the
// resource folder, only a regular file is read (a folder, device or pipe is refused), and a file
// over the cap is refused before it is read. The first of the given extensions that names a file
// is taken ("" for the name as it stands). `missing` tells a file that is not there from one that
// was refused.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform::uikit {

class BoundedTextFile {
 public:
  static std::optional<std::string> ReadBuiltin(const std::filesystem::path& contentRoot, std::string_view name,
                                                std::initializer_list<std::string_view> extensions, uint64_t maxBytes,
                                                std::string* error = nullptr, bool* missing = nullptr);
  static std::optional<std::string> Read(const std::filesystem::path& file, uint64_t maxBytes,
                                         std::string* error = nullptr, bool* missing = nullptr);
};

}  // namespace platform::uikit
