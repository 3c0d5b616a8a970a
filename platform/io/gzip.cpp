/*
 * Converts between plain bytes and a single gzip member with zlib, wholly in memory. Inflation
 * goes through a fixed stack buffer, so the output cap is tested before each piece is appended,
 * and each exit after a successful init releases the zlib state. Deflation instead sizes its
 * output up front and makes one call.
 */
#include "platform/io/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace platform {
namespace {

void SetError(std::string* error, std::string what) {
  if (error) *error = std::move(what);
}

}  // namespace

std::optional<std::string> GzipInflate(std::string_view gz, uint64_t maxOut, std::string* error) {
  // 18 bytes is the least a member can take: a 10-byte header and an 8-byte trailer. The next two
  // tests look for the gzip magic bytes.
  if (gz.size() < 18 || static_cast<unsigned char>(gz[0]) != 0x1f || static_cast<unsigned char>(gz[1]) != 0x8b) {
    SetError(error, "not gzip data");
    return std::nullopt;
  }
  z_stream zs{};
  // 16 + MAX_WBITS: gzip wrapper only (the header and the CRC-32 / length trailer are checked).
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
    SetError(error, "inflate init failed");
    return std::nullopt;
  }
  std::string out;
  // Only a first guess, bounded by the cap and by 64 MiB: 1 MiB of input reserves at most 4 MiB.
  // The string still grows when the content is larger.
  const uint64_t reserve = std::min<uint64_t>(maxOut, std::min<uint64_t>(gz.size() * 4, 64ull << 20));
  out.reserve(static_cast<size_t>(reserve));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  size_t inLeft = gz.size();
  char buffer[64 * 1024];
  int rc = Z_OK;
  while (true) {
    // avail_in is narrower than size_t on 64-bit systems, so large input is handed over in slices.
    // inflate advances next_in itself, which is why it is set only once.
    if (zs.avail_in == 0 && inLeft > 0) {
      uInt take = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
      zs.avail_in = take;
      inLeft -= take;
    }
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof(buffer);
    rc = inflate(&zs, Z_NO_FLUSH);
    size_t produced = sizeof(buffer) - zs.avail_out;
    // Output of exactly maxOut bytes still passes.
    if (out.size() + produced > maxOut) {
      inflateEnd(&zs);
      SetError(error, "inflated size over the cap of " + std::to_string(maxOut) + " bytes");
      return std::nullopt;
    }
    out.append(buffer, produced);
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR means no progress was possible; with all input used up, the end of the member
    // can never come.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0) {
      inflateEnd(&zs);
      SetError(error, "gzip data cut short");
      return std::nullopt;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      std::string why = zs.msg ? zs.msg : "damaged gzip data";
      inflateEnd(&zs);
      SetError(error, "gzip: " + why);
      return std::nullopt;
    }
  }
  // Counts both what zlib left unread of its slice and what was never handed over.
  size_t trailing = zs.avail_in + inLeft;
  inflateEnd(&zs);
  if (trailing != 0) {
    SetError(error, "bytes after the gzip member");
    return std::nullopt;
  }
  return out;
}

std::string GzipDeflate(std::string_view data) {
  z_stream zs{};
  // gzip wrapper; zlib writes mtime 0, no name and OS 'unknown' (3 on Unix): fixed for equal input.
  deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // zlib keeps a pointer to this header, so it must live until deflate has written it.
  gz_header header{};
  header.os = 255;
  deflateSetHeader(&zs, &header);
  std::string out;
  // Room for the worst case, so that one Z_FINISH call can write the whole member; the string is
  // trimmed to the real length afterwards.
  out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace platform
