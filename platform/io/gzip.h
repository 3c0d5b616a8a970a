#pragma once
// gzip (RFC 1952) members in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The inflated content of one gzip member. Nothing (with `error`) when the input is not gzip, is
// damaged or cut short, has a bad CRC or length trailer, has bytes after the member, or would
// inflate to more than maxOut bytes (inflation stops at the cap; it never allocates past it).
std::optional<std::string> GzipInflate(std::string_view gz, uint64_t maxOut, std::string* error = nullptr);
// One gzip member; deterministic (mtime 0, no name, fixed level), so equal input gives equal bytes.
std::string GzipDeflate(std::string_view data);

}  // namespace platform
