/*
 * Keeps one process-wide icon map that is replaced whole. LoadIconMapping fetches the asset,
 * passes its text to ReadMapping and tells the callback how that went; GetIcon answers from
 * whatever map stands at that moment.
 */
#include "framework/boot/icon_helper.h"

#include <nlohmann/json.hpp>

#include "engine/core/process_state.h"
#include "framework/boot/boot_format.h"
#include "framework/core/log/log.h"
#include "framework/core/resources/resources_mgr_service.h"

namespace framework {

namespace {
// The map is defined further down and so constructed after this registration; the reset must not
// run before static initialisation is over.
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("IconHelper::IconMapping", 3, [] { IconHelper::IconMapping.clear(); });
}  // namespace

std::map<std::string, std::string, std::less<>> IconHelper::IconMapping;

bool IconHelper::ReadMapping(std::string_view text, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // The last argument turns exceptions off, so malformed text comes back as a discarded value.
  const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  auto keys = doc.find("keys");
  auto values = doc.find("values");
  if (keys == doc.end() || values == doc.end() || !keys->is_array() || !values->is_array())
    return fail("\"keys\" and \"values\" must be arrays");
  if (keys->size() != values->size()) return fail("\"keys\" and \"values\" differ in length");
  std::map<std::string, std::string, std::less<>> read;
  for (size_t i = 0; i < keys->size(); ++i) {
    if (!(*keys)[i].is_string() || !(*values)[i].is_string()) return fail("an entry is not a text");
    // A repeated key keeps its last value: keys a, a with values x, y leave a as y.
    read[(*keys)[i].get<std::string>()] = (*values)[i].get<std::string>();
  }
  // Reached after every entry has passed, so a fault halfway through leaves the earlier map in
  // place.
  IconMapping = std::move(read);
  return true;
}

void IconHelper::LoadIconMapping(std::function<void(bool)> done) {
  ResourcesMgrService::Instance().LoadAssetAsync(kAssetName, [done = std::move(done)](std::shared_ptr<IResResponse> response) {
    bool ok = false;
    if (!response || !response->Data()) {
      Log::Warning("ICON映射文件不存在: " + std::string(kAssetName));
    } else if (std::string why; !ReadMapping(response->Data()->Text(), &why)) {
      Log::Error("ICON映射文件无法读取: " + why);
    } else {
      Log::Info(BootFormat("ICON映射文件加载成功 = {0}", {std::to_string(IconMapping.size())}));
      ok = true;
    }
    // Both failures and success arrive here, so the caller hears back either way; an empty
    // callback is allowed.
    if (done) done(ok);
  });
}

std::optional<std::string> IconHelper::GetIcon(std::string_view key) {
  // The map's transparent comparator lets find take the string_view without building a
  // std::string.
  auto it = IconMapping.find(key);
  if (it == IconMapping.end()) return std::nullopt;
  return it->second;
}

}  // namespace framework
