#pragma once
// Where the game keeps its data when no --data-dir is given, and the check that a folder can hold it.

#include <filesystem>
#include <string>

namespace app {

// $XDG_DATA_HOME/zeph, else ~/.local/share/zeph; empty when neither variable is set.
std::filesystem::path DefaultDataFolder();

// Creates the folder when absent. False, with `error` naming the folder and the cause, when it is
// not a folder or cannot be made one (a file, a device, a name the system refuses).
bool PrepareDataFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace app
