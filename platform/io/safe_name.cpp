/*
 * Pure text checks that read bytes without regard to locale and touch no file system, so passing
 * one says nothing about whether a file exists.
 */
#include "platform/io/safe_name.h"

namespace platform {

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (char c : name) {
    // Plain char may be signed, and UTF-8 bytes from 0x80 up would then be negative and fail the
    // control-character test; as unsigned they pass.
    auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

bool IsHexDigest(std::string_view text, size_t hexDigits) {
  if (text.size() != hexDigits) return false;
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

bool SameHexDigest(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace platform
