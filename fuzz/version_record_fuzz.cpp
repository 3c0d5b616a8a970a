// The version record (GameInfoConfig) as it comes from the server or the data folder. A record
// that parses keeps its form: it compares with itself and with an empty record without a crash,
// and its version names are judged safe or not without one.

#include <cstdlib>
#include <string>

#include "framework/boot/game_info_config.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto record = framework::GameInfoConfig::Parse(fuzzsupport::AsText(data, size), &error);
  if (!record) {
    if (error.empty()) std::abort();
    return 0;
  }
  (void)record->VersionDes();
  if (record->IsOlderThan(*record)) std::abort();  // a record is never older than itself
  const framework::GameInfoConfig none;
  (void)record->IsOlderThan(none);
  (void)none.IsOlderThan(*record);
  for (const auto* version : {&record->ResVersion, &record->DBVersion, &record->CodeVersion, &record->GameMainVersion}) {
    if (framework::GameInfoConfig::IsSafeVersionName(*version) &&
        (version->value_or("").find('/') != std::string::npos || *version == ".."))
      std::abort();
  }
  return 0;
}
