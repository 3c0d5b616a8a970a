#pragma once

namespace framework {

// What a download task hands to its completion: the bytes, the text, or the bundle made from the
// bytes.
enum class DownloadResType { ByteArray = 0, StringContent = 1, AssetBundle = 2 };

}  // namespace framework
