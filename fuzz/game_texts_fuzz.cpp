// The game-text file of a language ({"keys": [...], "values": [...]}). A file that parses maps
// every key it holds to a value.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "services/localization/rn_serialization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto texts = services::RnSerialization::FromJson(fuzzsupport::AsText(data, size), &error);
  if (!texts) {
    if (error.empty()) std::abort();
    return 0;
  }
  const size_t pairs = std::min(texts->keys.size(), texts->values.size());
  if (texts->target.size() > pairs) std::abort();
  for (size_t i = 0; i < pairs; ++i) {
    if (!texts->target.count(texts->keys[i])) std::abort();
  }
  return 0;
}
