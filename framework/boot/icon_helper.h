#pragma once
// IconHelper: the icon map, loaded from the asset "icon_mapping" ({"keys": [...], "values":
// [...]}, pairs by position). Main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

class IconHelper {
 public:
  IconHelper() = delete;

  static constexpr std::string_view kAssetName = "icon_mapping";

  // Loads the map through the resource manager's asynchronous load; `done` runs once with true
  // when the map was read. A missing or unreadable map completes with false (logged) and leaves
  // the map empty, so that the start-up never waits on it for ever.
  static void LoadIconMapping(std::function<void(bool)> done);
  // Reads a map text into IconMapping; false (map unchanged) for anything else.
  static bool ReadMapping(std::string_view text, std::string* error = nullptr);
  static std::optional<std::string> GetIcon(std::string_view key);

  static std::map<std::string, std::string, std::less<>> IconMapping;
};

}  // namespace framework
