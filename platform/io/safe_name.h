#pragma once
// Checks for names that come from outside (a server's list, a content folder) before they become
// parts of local paths.

#include <cstddef>
#include <string_view>

namespace platform {

// Non-empty, at most 200 bytes, no '/', '\\', NUL or other control character, not "." or "..".
bool IsPlainFileName(std::string_view name);
// Exactly hexDigits characters of 0-9, a-f or A-F.
bool IsHexDigest(std::string_view text, size_t hexDigits);
// The same digest: equal text but for the case of the letters.
bool SameHexDigest(std::string_view a, std::string_view b);

}  // namespace platform
