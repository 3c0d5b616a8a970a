#pragma once
// The live content of a content folder, checked before anything is written. tuning.json at the top
// of the folder is read with the game's own tuning schema, and refused with every bad key named
// (unknown, wrong type, out of range); it travels in a bundle of its own, "tuning", downloaded at
// the start (added when publish.json names no bundle for it). No other published asset may be
// called "tuning", so the game's name map finds that file and no other.

#include <filesystem>
#include <string>

#include "tools/publish/publish_input.h"

namespace tools {

bool CheckLiveContent(const std::filesystem::path& contentDir, PublishInput& input, std::string& error);

}  // namespace tools
