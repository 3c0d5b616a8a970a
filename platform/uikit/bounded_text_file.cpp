/*
 * Loads a whole file into a string after checking its type and size, and turns a resource name
 * plus a list of extensions into one file under the "builtin" folder. ReadBuiltin checks the name,
 * picks a candidate and hands it to Read, which does the remaining checks and the reading. A
 * failure gives an empty optional, with its text in `error` where the caller passed one.
 */
#include "platform/uikit/bounded_text_file.h"

#include <fstream>
#include <system_error>

namespace platform::uikit {

namespace {
// An embedded NUL is refused because it would cut the path short in the system calls. Parts are
// compared whole: "a/../b" is refused, "a..b" passes.
bool SafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  for (const auto& part : std::filesystem::path(name))
    if (part == ".." || part == ".") return false;
  return true;
}
void Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}
}  // namespace

std::optional<std::string> BoundedTextFile::Read(const std::filesystem::path& file, uint64_t maxBytes,
                                                 std::string* error, bool* missing) {
  if (missing) *missing = false;
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) {
    if (missing) *missing = true;
    Fail(error, "no file " + file.string());
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(status)) {
    Fail(error, file.string() + " is not a regular file");
    return std::nullopt;
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > maxBytes) {
    Fail(error, file.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Fail(error, "cannot read " + file.string());
    return std::nullopt;
  }
  // Read at most the cap even if the file grew since it was measured.
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // gcount() is what was really read, so a file that shrank after it was measured gives a shorter
  // string, not trailing zero bytes.
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::optional<std::string> BoundedTextFile::ReadBuiltin(const std::filesystem::path& contentRoot, std::string_view name,
                                                        std::initializer_list<std::string_view> extensions,
                                                        uint64_t maxBytes, std::string* error, bool* missing) {
  if (missing) *missing = false;
  if (!SafeName(name)) {
    Fail(error, "resource name '" + std::string(name) + "' refused");
    return std::nullopt;
  }
  const std::filesystem::path base = contentRoot / "builtin" / std::string(name);
  for (std::string_view ext : extensions) {
    std::filesystem::path p = base;
    p += std::string(ext);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link ends the search here and Read
    // reports it missing; later extensions are not tried.
    if (std::filesystem::symlink_status(p, ec).type() == std::filesystem::file_type::not_found) continue;
    return Read(p, maxBytes, error, missing);
  }
  if (missing) *missing = true;
  Fail(error, "no built-in resource '" + std::string(name) + "'");
  return std::nullopt;
}

}  // namespace platform::uikit
