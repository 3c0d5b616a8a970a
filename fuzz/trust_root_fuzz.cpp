// The root of trust (TrustRoot) as it comes from the server or the data folder. A root that parses
// keeps its form: its threshold lies between 1 and its key count, its canonical text reads back as
// the same root, and judging signatures or a successor over the same bytes never crashes; the
// input's second half serves as the ".sig" lines.

#include <cstdlib>
#include <string>

#include "framework/boot/trust_root.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzzsupport::AsText(data, size));
  std::string error;
  const auto root = framework::TrustRoot::Parse(text, &error);
  if (!root) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (root->threshold < 1 || root->threshold > static_cast<int64_t>(root->keys.size())) std::abort();
  const auto again = framework::TrustRoot::Parse(root->ToJson());
  if (!again || !(*again == *root)) std::abort();
  const std::string signatures = text.substr(text.size() / 2);
  if (root->Signers(text, signatures) > root->keys.size()) std::abort();
  (void)root->Admits(*root, text, signatures, &error);
  return 0;
}
