// The version record (GameInfoConfig) as it comes from the server or the data folder. A record
// that parses keeps its form: its integers stay within their bounds, its times parse or not
// without a crash, and its version names are judged safe or not without one.

#include <cstdlib>
#include <string>

#include "framework/boot/game_info_config.h"
#include "fuzz/fuzz_support.h"
#include "platform/io/utc_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto record = framework::GameInfoConfig::Parse(fuzzsupport::AsText(data, size), &error);
  if (!record) {
    if (error.empty()) std::abort();
    return 0;
  }
  (void)record->VersionDes();
  for (const auto* n : {&record->RecordVersion, &record->CodeSize, &record->CodeGzSize, &record->DBSize,
                        &record->DBGzSize, &record->ResListSize, &record->ResListGzSize, &record->ManifestSize})
    if (*n && (**n < 0 || **n > framework::GameInfoConfig::kMaxInteger)) std::abort();
  for (const auto* t : {&record->Expires, &record->Published}) {
    if (!*t) continue;
    // A time that parses prints back as the same text.
    if (auto at = platform::UtcTime::Parse(**t); at && platform::UtcTime::Format(*at) != **t) std::abort();
  }
  for (const auto* version : {&record->ResVersion, &record->DBVersion, &record->CodeVersion, &record->GameMainVersion}) {
    if (framework::GameInfoConfig::IsSafeVersionName(*version) &&
        (version->value_or("").find('/') != std::string::npos || *version == ".."))
      std::abort();
  }
  return 0;
}
