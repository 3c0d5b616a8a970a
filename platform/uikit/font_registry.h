#pragma once
// Font names the UI uses → the font files we ship. The packaged CJK font (WenQuanYi Micro Hei)
// stands in for the art fonts the pages are named with ("迷你简铁筋隶书", "debussy").

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::uikit {

class FontRegistry {
 public:
  static constexpr std::string_view kCjkFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  FontRegistry();

  void Register(std::string name, std::filesystem::path file);
  // The file of a registered name when it exists, else none.
  std::optional<std::filesystem::path> Resolve(std::string_view name) const;
  bool Knows(std::string_view name) const { return fonts_.count(std::string(name)) != 0; }

 private:
  std::map<std::string, std::filesystem::path, std::less<>> fonts_;
};

}  // namespace platform::uikit
