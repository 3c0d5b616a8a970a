/*
 * Checks each live file of a content folder with the game's own parser and makes sure the
 * publication carries it under a name nothing else takes. CheckLiveContent runs Check over the
 * table in LiveFiles, stopping at the first failure with the reason in error. Check may add a
 * bundle to the caller's input, so later files are checked against a list that includes it.
 */
#include "tools/publish/live_content_check.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "game/tuning/character_list.h"
#include "game/tuning/tuning_schema.h"

namespace tools {

namespace {

// One file of live content: where it lies, the bundle it travels in, and its check (the faults).
struct LiveFile {
  const char* file;
  const char* bundle;
  std::function<std::vector<std::string>(const std::string& text)> faults;
};

const std::vector<LiveFile>& LiveFiles() {
  static const std::vector<LiveFile> files = {
      {"tuning.json", "tuning",
       [](const std::string& text) {
         // The parsed values are thrown away; only the refusals matter here.
         game::Tuning scratch;
         std::vector<std::string> faults;
         for (const auto& p : game::TuningSchema::Apply(text, scratch).refused) faults.push_back(p.Text());
         return faults;
       }},
      {"characters.json", "characters",
       [](const std::string& text) {
         std::vector<std::string> faults;
         game::CharacterList::Parse(text, faults);
         return faults;
       }},
  };
  return files;
}

// The file name without folder or extension, or empty for an extension that is not mapped by name.
// Empty never equals a live bundle's name, so such assets cannot clash.
std::string Stem(const std::string& asset) {
  const std::filesystem::path p(asset);
  return IsMappedAssetExtension(p.extension().string()) ? p.stem().string() : std::string();
}

bool Check(const std::filesystem::path& contentDir, const LiveFile& live, PublishInput& input, std::string& error) {
  const std::filesystem::path path = contentDir / live.file;
  std::error_code ec;
  // A missing file is no error, yet the name test below still runs, so its name stays reserved.
  const bool present = std::filesystem::is_regular_file(path, ec);
  if (present) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty file sets the fail bit on text, not on in,
    // so it still reaches the check as an empty string.
    if (!in) {
      error = std::string("cannot read ") + live.file;
      return false;
    }
    const std::vector<std::string> faults = live.faults(text.str());
    if (!faults.empty()) {
      error = std::string(live.file) + " refused: ";
      for (size_t i = 0; i < faults.size(); ++i) error += (i ? "; " : "") + faults[i];
      return false;
    }
  }
  bool named = false;
  for (const BundleInput& b : input.bundles) {
    for (const std::string& asset : b.assets) {
      // Only the exact top-level path counts as the live file; a mapped asset with the same stem
      // in a subfolder is refused.
      if (asset == live.file) {
        named = true;
      } else if (Stem(asset) == live.bundle) {
        error = "bundle \"" + b.name + "\": the asset " + asset + " would hide " + live.file;
        return false;
      }
    }
  }
  if (!present || named) return true;
  // Bundle names are unique, so a bundle already using this name without the file is refused
  // instead of a second one being added.
  for (const BundleInput& b : input.bundles) {
    if (b.name == live.bundle) {
      error = "bundle \"" + b.name + "\" must hold " + live.file;
      return false;
    }
  }
  BundleInput bundle;
  bundle.name = live.bundle;
  bundle.kind = 0;
  bundle.assets = {live.file};
  input.bundles.push_back(std::move(bundle));
  return true;
}

}  // namespace

bool CheckLiveContent(const std::filesystem::path& contentDir, PublishInput& input, std::string& error) {
  for (const LiveFile& live : LiveFiles())
    if (!Check(contentDir, live, input, error)) return false;
  return true;
}

}  // namespace tools
