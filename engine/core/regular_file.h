#pragma once
// Reading a small file that should be a plain file on disk: a pipe, a device or a link to one is
// refused at once instead of blocking or reading without end, and so is anything over the cap.

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

class RegularFile {
 public:
  enum class Result { Read, Missing, Refused };

  // Reads all of `file` into `text`. Missing: no such file. Refused: with `fault` saying why ("is
  // not a regular file", "is larger than N bytes", "cannot be read: <cause>").
  static Result Read(const std::filesystem::path& file, size_t cap, std::string& text, std::string& fault);
};

}  // namespace engine
