#include "platform/io/writable_store.h"

#include <fstream>
#include <system_error>

#include "platform/io/atomic_file.h"

namespace platform {
namespace {

void SetError(std::string* error, std::string what) {
  if (error) *error = std::move(what);
}

}  // namespace

WritableStore::WritableStore(std::filesystem::path root) : root_(std::move(root)) {}

bool WritableStore::IsSafeRelativePath(std::string_view rel) {
  if (rel.empty() || rel.front() == '/') return false;
  size_t start = 0;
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
  return WriteFileAtomic(full, bytes, error);
}

bool WritableStore::Delete(std::string_view rel, std::string* error) {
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
