#include "framework/core/update/asset_bundle_version_item.h"

#include <algorithm>
#include <cctype>

#include "platform/io/hashes.h"
#include "platform/io/safe_name.h"

namespace framework {

std::string AssetBundleVersionItem::FileName() const { return ItemName + "$" + MD5 + ".dat"; }

std::optional<std::string> AssetBundleVersionItem::NameProblem() const {
  if (!platform::IsPlainFileName(ItemName)) return "ItemName is not a plain file name: \"" + ItemName + "\"";
  if (!platform::IsHexDigest(MD5, 32)) return "MD5 of " + ItemName + " is not 32 hex digits: \"" + MD5 + "\"";
  if (!SHA256.empty() && !platform::IsHexDigest(SHA256, 64))
    return "SHA256 of " + ItemName + " is not 64 hex digits";
  // The suffix adds 37 characters ("$", 32 digits, ".dat"), so a name that passed alone can fail
  // here.
  if (!platform::IsPlainFileName(FileName())) return "file name of " + ItemName + " is too long";
  return std::nullopt;
}

std::optional<std::string> AssetBundleVersionItem::ContentProblem(std::string_view bytes,
                                                                  const platform::HttpDigests& known) const {
  if (size < 0 || bytes.size() > static_cast<uint64_t>(size))
    return "body of " + std::to_string(bytes.size()) + " bytes is longer than the listed size " + std::to_string(size);
  const std::string md5 = known.md5.empty() ? platform::Md5Hex(bytes) : known.md5;
  if (!platform::SameHexDigest(md5, MD5)) return "MD5 " + md5 + " differs from the listed " + MD5;
  if (!SHA256.empty()) {
    const std::string sha = known.sha256.empty() ? platform::Sha256Hex(bytes) : known.sha256;
    if (!platform::SameHexDigest(sha, SHA256)) return "SHA-256 " + sha + " differs from the listed " + SHA256;
  }
  return std::nullopt;
}

}  // namespace framework
