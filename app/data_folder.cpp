/*
 * Picks the data folder from the environment and creates folders on request, reporting failures as
 * text.
 */
#include "app/data_folder.h"

#include <cstdlib>
#include <system_error>

namespace app {

std::filesystem::path DefaultDataFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "zeph";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "zeph";
  return {};
}

bool PrepareDataFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The last !ec keeps an error from is_directory itself instead of overwriting it.
  if (!ec && !std::filesystem::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
  if (!ec) return true;
  error = "data folder " + folder.string() + ": " + ec.message();
  return false;
}

}  // namespace app
