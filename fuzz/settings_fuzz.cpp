// The settings file of the data folder, read as the game reads it at start: the file, then each
// section's reader over it. Any input must give a settings value or a clear error, never a crash
// or an exception out of a reader.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/boot/game_main_settings.h"
#include "framework/boot/hotfix/module_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/settings_file.h"
#include "services/ads/ads_settings.h"
#include "services/analytics/analytics_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzzsupport::ScratchDir() / platform::SettingsFile::kFileName;
  fuzzsupport::WriteFile(file, fuzzsupport::AsText(data, size));

  platform::SettingsFile settings;
  std::string error;
  if (!settings.Load(file, error)) {
    if (error.find(file.string()) == std::string::npos) {
      std::fprintf(stderr, "a load error that does not name the file: %s\n", error.c_str());
      std::abort();
    }
    return 0;
  }
  error.clear();
  if (!services::AdsSettings::Read(settings, error) && error.empty()) std::abort();
  error.clear();
  if (!services::AnalyticsSettings::Read(settings, error) && error.empty()) std::abort();
  error.clear();
  framework::GameMainSettings boot;
  if (!framework::GameMainSettings::Read(settings, boot, error) && error.empty()) std::abort();
  error.clear();
  framework::ModuleSettings module;
  if (!framework::ModuleSettings::Read(settings, module, error) && error.empty()) std::abort();
  return 0;
}
