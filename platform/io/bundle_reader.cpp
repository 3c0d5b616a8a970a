/*
 * Opens a ZIP archive from disk or memory, checks its entry names once, and then serves assets by
 * name with a size cap. Both open paths end in FromArchive, which takes over the libzip handle and
 * builds the list of file names. Has and Read consult that list, so a folder entry is never served
 * as an asset. Failure to open gives null and a message, while failure to read gives only an empty
 * optional.
 */
#include "platform/io/bundle_reader.h"

#include <zip.h>

#include <algorithm>
#include <unordered_set>

namespace platform {
namespace {

void SetError(std::string* error, std::string what) {
  if (error) *error = std::move(what);
}

// An entry name is a relative path of plain segments; a trailing '/' marks a folder.
bool IsSafeEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  // Only one trailing slash is dropped, so "a/" is checked as "a".
  if (name.back() == '/') name.remove_suffix(1);
  if (name.empty()) return false;
  size_t start = 0;
  // The bound includes name.size() so that an empty last segment is seen: "a//" is cut to "a/",
  // whose segments are "a" and "", and is refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char c : seg) {
      auto u = static_cast<unsigned char>(c);
      if (c == '\\' || u < 0x20 || u == 0x7f) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

// Owns the libzip handle and, for memory bundles, the buffer beneath it. The destructor body runs
// before members are destroyed, so the handle is discarded while bytes still exists. It lives on
// the heap, so handing over the unique_ptr does not move the buffer.
struct BundleReader::Archive {
  zip_t* zip = nullptr;
  std::string bytes;  // the archive itself when opened from memory; libzip reads it in place
  ~Archive() {
    if (zip) zip_discard(zip);
  }
};

BundleReader::BundleReader(std::unique_ptr<Archive> archive, std::vector<std::string> names)
    : archive_(std::move(archive)), names_(std::move(names)) {}

BundleReader::~BundleReader() = default;

// One bad entry refuses the whole archive. Folder entries go through the same name and duplicate
// checks as files and are then left out of the list. Returning early destroys the Archive, which
// closes the handle.
std::unique_ptr<BundleReader> BundleReader::FromArchive(std::unique_ptr<Archive> archive, std::string* error) {
  zip_int64_t count = zip_get_num_entries(archive->zip, 0);
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (zip_int64_t i = 0; i < count; ++i) {
    // Names are taken as raw bytes, and Read looks them up with the same flag, so both sides
    // compare the stored form.
    const char* raw = zip_get_name(archive->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!raw) {
      SetError(error, "bundle entry " + std::to_string(i) + " has no name");
      return nullptr;
    }
    std::string name(raw);
    if (!IsSafeEntryName(name)) {
      SetError(error, "bundle entry name refused: '" + name + "'");
      return nullptr;
    }
    if (!seen.insert(name).second) {
      SetError(error, "bundle entry name twice: '" + name + "'");
      return nullptr;
    }
    if (name.back() != '/') names.push_back(std::move(name));
  }
  return std::unique_ptr<BundleReader>(new BundleReader(std::move(archive), std::move(names)));
}

std::unique_ptr<BundleReader> BundleReader::Open(const std::filesystem::path& path, std::string* error) {
  int code = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!zip) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    SetError(error, "cannot open bundle '" + path.string() + "': " + zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return nullptr;
  }
  auto archive = std::make_unique<Archive>();
  archive->zip = zip;
  return FromArchive(std::move(archive), error);
}

std::unique_ptr<BundleReader> BundleReader::OpenMemory(std::string bytes, std::string* error) {
  if (bytes.empty()) {
    SetError(error, "empty bundle");
    return nullptr;
  }
  auto archive = std::make_unique<Archive>();
  // The bytes must be in their final place before the source is created, because libzip keeps a
  // pointer to them. The 0 passed as the free flag leaves ownership with the Archive.
  archive->bytes = std::move(bytes);
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* source = zip_source_buffer_create(archive->bytes.data(), archive->bytes.size(), 0, &ze);
  if (!source) {
    SetError(error, std::string("cannot read bundle: ") + zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return nullptr;
  }
  archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  if (!archive->zip) {
    SetError(error, std::string("cannot read bundle: ") + zip_error_strerror(&ze));
    // libzip takes over the source only when the open succeeds, so it is freed here on failure.
    zip_source_free(source);
    zip_error_fini(&ze);
    return nullptr;
  }
  zip_error_fini(&ze);
  return FromArchive(std::move(archive), error);
}

bool BundleReader::Has(std::string_view assetPath) const {
  return std::find(names_.begin(), names_.end(), assetPath) != names_.end();
}

std::optional<std::string> BundleReader::Read(std::string_view assetPath, uint64_t maxBytes) const {
  if (!Has(assetPath)) return std::nullopt;
  // libzip needs a terminated string, which a string_view does not promise.
  std::string name(assetPath);
  zip_int64_t index = zip_name_locate(archive_->zip, name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_->zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) return std::nullopt;
  // An entry without a known size is refused too. This check comes before reserve(), so a huge
  // declared size allocates nothing.
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > maxBytes) return std::nullopt;
  zip_file_t* file = zip_fopen_index(archive_->zip, static_cast<zip_uint64_t>(index), 0);
  if (!file) return std::nullopt;
  std::string out;
  out.reserve(static_cast<size_t>(st.size));
  char buffer[64 * 1024];
  bool ok = true;
  while (true) {
    zip_int64_t n = zip_fread(file, buffer, sizeof(buffer));
    if (n < 0) {
      ok = false;  // damaged data or a CRC mismatch
      break;
    }
    if (n == 0) break;
    // The declared size bounds what is read, whatever the compressed stream would yield.
    if (out.size() + static_cast<uint64_t>(n) > st.size) {
      ok = false;
      break;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  zip_fclose(file);
  // A stream that ends early is also refused: the result has exactly the declared length or is
  // empty. An asset of zero bytes gives an empty string, not nullopt.
  if (!ok || out.size() != st.size) return std::nullopt;
  return out;
}

}  // namespace platform
