#include "tools/publish/live_content_check.h"

#include <fstream>
#include <sstream>

#include "game/tuning/tuning_schema.h"

namespace tools {

namespace {

constexpr const char* kTuningFile = "tuning.json";
constexpr const char* kTuningBundle = "tuning";

std::string Stem(const std::string& asset) {
  const std::filesystem::path p(asset);
  return IsMappedAssetExtension(p.extension().string()) ? p.stem().string() : std::string();
}

bool CheckTuning(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    error = std::string("cannot read ") + kTuningFile;
    return false;
  }
  game::Tuning scratch;
  const game::TuningSchema::Result r = game::TuningSchema::Apply(text.str(), scratch);
  if (r.refused.empty()) return true;
  error = kTuningFile + std::string(" refused: ");
  for (size_t i = 0; i < r.refused.size(); ++i) error += (i ? "; " : "") + r.refused[i].Text();
  return false;
}

}  // namespace

bool CheckLiveContent(const std::filesystem::path& contentDir, PublishInput& input, std::string& error) {
  const std::filesystem::path tuning = contentDir / kTuningFile;
  std::error_code ec;
  const bool hasTuning = std::filesystem::is_regular_file(tuning, ec);
  if (hasTuning && !CheckTuning(tuning, error)) return false;
  bool named = false;
  for (const BundleInput& b : input.bundles) {
    for (const std::string& asset : b.assets) {
      if (asset == kTuningFile) {
        named = true;
      } else if (Stem(asset) == kTuningBundle) {
        error = "bundle \"" + b.name + "\": the asset " + asset + " would hide " + kTuningFile + " (both are \"tuning\")";
        return false;
      }
    }
  }
  if (!hasTuning || named) return true;
  for (const BundleInput& b : input.bundles) {
    if (b.name == kTuningBundle) {
      error = std::string("bundle \"tuning\" must hold ") + kTuningFile;
      return false;
    }
  }
  BundleInput bundle;
  bundle.name = kTuningBundle;
  bundle.kind = 0;
  bundle.assets = {kTuningFile};
  input.bundles.push_back(std::move(bundle));
  return true;
}

}  // namespace tools
