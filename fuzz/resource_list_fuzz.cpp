// The resource list (the server's version.bytes after gunzip, the stored copy, the packaged list).
// A list that parses writes back to JSON that parses to the same list, and every entry answers
// whether its names are safe; an entry judged safe names a plain file.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/update/asset_bundle_version.h"
#include "fuzz/fuzz_support.h"
#include "platform/io/safe_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto list = framework::AssetBundleVersion::Parse(fuzzsupport::AsText(data, size), &error);
  if (!list) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const auto& item : list->AssetBundleVersionItems) {
    if (!item.NameProblem() && !platform::IsPlainFileName(item.FileName())) {
      std::fprintf(stderr, "judged safe but not a plain file name: %s\n", item.FileName().c_str());
      std::abort();
    }
    (void)item.ContentProblem("");
  }
  const auto again = framework::AssetBundleVersion::Parse(list->ToJson(), &error);
  if (!again) {
    std::fprintf(stderr, "its own JSON does not parse: %s\n", error.c_str());
    std::abort();
  }
  if (again->AssetBundleVersionItems != list->AssetBundleVersionItems) std::abort();
  return 0;
}
