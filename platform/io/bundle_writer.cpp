/*
 * Collects assets in a sorted map and turns them into a ZIP archive in memory, which WriteTo then
 * hands to the atomic file writer. Paths are checked before any libzip object exists, so a refused
 * path needs no cleanup.
 */
#include "platform/io/bundle_writer.h"

#include <zip.h>

#include "platform/io/atomic_file.h"
#include "platform/io/writable_store.h"

namespace platform {
namespace {

void SetError(std::string* error, std::string what) {
  if (error) *error = std::move(what);
}

// 1980-01-01 00:00, the earliest DOS time: entries carry no build time.
constexpr zip_uint16_t kDosTime = 0;
// A DOS date holds the year since 1980 from bit 9, the month from bit 5 and the day below, giving
// 33 here.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

}  // namespace

void BundleWriter::Add(std::string assetPath, std::string bytes) { assets_[std::move(assetPath)] = std::move(bytes); }

// Until the archive is finished, a failure leaves out unchanged; a failure while reading back may
// leave it empty or partial.
bool BundleWriter::Build(std::string& out, std::string* error) const {
  for (const auto& [path, bytes] : assets_) {
    if (!WritableStore::IsSafeRelativePath(path)) {
      SetError(error, "asset path refused: '" + path + "'");
      return false;
    }
  }
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!target) {
    SetError(error, std::string("bundle: ") + zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return false;
  }
  zip_source_keep(target);  // survives zip_close so that the archive bytes can be read back
  zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &ze);
  if (!zip) {
    SetError(error, std::string("bundle: ") + zip_error_strerror(&ze));
    // Two references are held, the original and the one from zip_source_keep. The failed open took
    // neither, so both are released.
    zip_source_free(target);
    zip_source_free(target);
    zip_error_fini(&ze);
    return false;
  }
  zip_error_fini(&ze);
  // For failures while zip is open. The message is read first, since zip_discard destroys the
  // handle that holds it; discarding releases libzip's reference and the free releases ours.
  auto fail = [&](const std::string& what) {
    SetError(error, "bundle: " + what + ": " + zip_strerror(zip));
    zip_discard(zip);
    zip_source_free(target);
    return false;
  };
  for (const auto& [path, bytes] : assets_) {  // std::map: sorted by path
    // The source points into assets_ without copying, so the map must stay unchanged until
    // zip_close has read the data.
    zip_source_t* data = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (!data) return fail("cannot add '" + path + "'");
    zip_int64_t index = zip_file_add(zip, path.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // Ownership of data passes to the archive only when the add succeeds.
      zip_source_free(data);
      return fail("cannot add '" + path + "'");
    }
    auto i = static_cast<zip_uint64_t>(index);
    // Level, time and attributes are set explicitly to keep the output repeatable. The upper 16
    // bits of the attributes hold the Unix mode, a regular file with permissions 0644.
    if (zip_set_file_compression(zip, i, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_dostime(zip, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
      return fail("cannot set attributes of '" + path + "'");
  }
  // After a successful close zip is gone, so later failures free only target and must not use
  // fail().
  if (zip_close(zip) != 0) return fail("cannot finish archive");
  out.clear();
  if (zip_source_open(target) != 0) {
    zip_source_free(target);
    SetError(error, "bundle: cannot read archive back");
    return false;
  }
  char buffer[64 * 1024];
  zip_int64_t n;
  while ((n = zip_source_read(target, buffer, sizeof(buffer))) > 0) out.append(buffer, static_cast<size_t>(n));
  zip_source_close(target);
  zip_source_free(target);
  // The loop ends on 0 at the end of the data or on a negative value for an error, which only this
  // check tells apart.
  if (n < 0) {
    SetError(error, "bundle: cannot read archive back");
    return false;
  }
  return true;
}

bool BundleWriter::WriteTo(const std::filesystem::path& path, std::string* error) {
  std::string bytes;
  if (!Build(bytes, error)) return false;
  return WriteFileAtomic(path, bytes, error);
}

}  // namespace platform
