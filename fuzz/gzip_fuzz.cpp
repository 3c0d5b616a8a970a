// gzip inflate with its cap. Each body is inflated under a generous cap, then under a cap of
// exactly its inflated size (must pass) and one byte less (must be refused): the cap is exact, and
// a refused body says why. What inflates (up to 64 KiB) deflates back to the same content.

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/io/gzip.h"

namespace {

constexpr uint64_t kGenerousCap = 1u << 20;
// Deflating at the top level costs far more than inflating: the round trip takes small contents.
constexpr uint64_t kRoundTripBytes = 64u << 10;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto body = fuzzsupport::AsText(data, size);
  std::string error;
  const auto out = platform::GzipInflate(body, kGenerousCap, &error);
  if (!out) {
    if (error.empty()) Fail("refused without a reason");
    return 0;
  }
  if (out->size() > kGenerousCap) Fail("output over the cap");
  const auto exact = platform::GzipInflate(body, out->size());
  if (!exact || *exact != *out) Fail("refused at a cap of exactly its size");
  if (!out->empty()) {
    error.clear();
    if (platform::GzipInflate(body, out->size() - 1, &error) || error.empty()) Fail("accepted over its cap");
  }
  if (out->size() <= kRoundTripBytes) {
    const auto again = platform::GzipInflate(platform::GzipDeflate(*out), out->size());
    if (!again || *again != *out) Fail("deflate then inflate changed the content");
  }
  return 0;
}
