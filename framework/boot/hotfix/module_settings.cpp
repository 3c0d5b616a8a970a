/*
 * Overlays the settings section on a copy of the caller's settings and hands the copy back once
 * every check has passed, so a fault in a later key also discards the values read before it. Keys
 * that are absent keep what the caller had.
 */
#include "framework/boot/hotfix/module_settings.h"

#include "platform/settings_file.h"
#include "platform/settings_sections.h"

namespace framework {

namespace {
// The sections this file reads.
[[maybe_unused]] const bool kSectionsDeclared = platform::SettingsSections::Declare({"module"});
}  // namespace

bool ModuleSettings::Read(const platform::SettingsFile& file, ModuleSettings& out, std::string& error) {
  const nlohmann::json* section = file.Section("module");
  if (section == nullptr) return true;
  if (!platform::SettingsFile::OnlyKnownKeys(
          *section, "module", {"instructionBudget", "memoryLimitBytes", "enterTimeoutSeconds", "language"}, error)) {
    return false;
  }
  ModuleSettings read = out;
  // An absent key counts as success and leaves the target alone.
  auto positiveInteger = [&](const char* key, uint64_t minimum, uint64_t& into) {
    auto it = section->find(key);
    if (it == section->end()) return true;
    // The type is tested before the value is fetched. With a minimum of 1000, the values 999, -5
    // and 5000.0 are refused and 1000 passes.
    if (!it->is_number_unsigned() || it->get<uint64_t>() < minimum) {
      error = std::string("module.") + key + " must be an integer of at least " + std::to_string(minimum);
      return false;
    }
    into = it->get<uint64_t>();
    return true;
  };
  if (!positiveInteger("instructionBudget", 1000, read.limits.instructionBudget)) return false;
  if (!positiveInteger("memoryLimitBytes", 1024 * 1024, read.limits.memoryLimitBytes)) return false;
  if (auto it = section->find("enterTimeoutSeconds"); it != section->end()) {
    // Whole numbers and fractions both pass, so 10 and 0.5 are taken and 0 is refused.
    if (!it->is_number() || it->get<double>() <= 0) {
      error = "module.enterTimeoutSeconds must be a number above 0";
      return false;
    }
    read.enterTimeoutSeconds = it->get<double>();
  }
  if (auto it = section->find("language"); it != section->end()) {
    if (!it->is_string()) {
      error = "module.language must be a text";
      return false;
    }
    read.language = it->get<std::string>();
  }
  out = read;
  return true;
}

}  // namespace framework
