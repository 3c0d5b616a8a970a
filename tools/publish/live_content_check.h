#pragma once
// The live content of a content folder, checked before anything is written. At the top of the
// folder, tuning.json is read with the game's own tuning schema and characters.json with its
// character list, and either is refused with every fault named (an unknown key, a wrong type, a
// value out of range, a bad outfit). Each travels in a bundle of its own, "tuning" or
// "characters", downloaded at the start (added when publish.json names no bundle for the file).
// No other published asset may carry the same name, so the game's name map finds that file.

#include <filesystem>
#include <string>

#include "tools/publish/publish_input.h"

namespace tools {

bool CheckLiveContent(const std::filesystem::path& contentDir, PublishInput& input, std::string& error);

}  // namespace tools
