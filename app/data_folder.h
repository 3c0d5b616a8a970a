#pragma once
// Where the game keeps its data when no --data-dir is given.

#include <filesystem>

namespace app {

// $XDG_DATA_HOME/zeph, else ~/.local/share/zeph; empty when neither variable is set.
std::filesystem::path DefaultDataFolder();

}  // namespace app
