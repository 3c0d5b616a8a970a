#include "framework/core/update/bundle_manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/io/bundle_reader.h"

namespace framework {

namespace {
std::nullopt_t Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return std::nullopt;
}
}  // namespace

std::optional<BundleManifest::Dependencies> BundleManifest::FromBundle(std::string bytes, const ResUpdateSettings& caps,
                                                                       std::string* error) {
  std::string why;
  auto bundle = platform::BundleReader::OpenMemory(std::move(bytes), &why);
  if (!bundle) return Fail(error, "not a bundle: " + why);
  if (!bundle->Has(platform::BundleReader::kManifestAsset)) return Fail(error, "no manifest.json in the bundle");
  auto text = bundle->Read(platform::BundleReader::kManifestAsset, caps.maxManifestJsonBytes);
  if (!text)
    return Fail(error, "manifest.json does not inflate within " + std::to_string(caps.maxManifestJsonBytes) + " bytes");
  return FromJson(*text, caps, error);
}

std::optional<BundleManifest::Dependencies> BundleManifest::FromJson(std::string_view text, const ResUpdateSettings& caps,
                                                                     std::string* error) {
  if (text.size() > caps.maxManifestJsonBytes)
    return Fail(error, "manifest.json is longer than " + std::to_string(caps.maxManifestJsonBytes) + " bytes");
  // Every text takes two quotes: counted before the parser builds anything.
  const auto quotes = static_cast<uint64_t>(std::count(text.begin(), text.end(), '"'));
  if (quotes / 2 > caps.maxManifestNames)
    return Fail(error, "manifest.json holds more than " + std::to_string(caps.maxManifestNames) + " names");
  const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  const auto bundles = doc.is_object() ? doc.find("bundles") : doc.end();
  if (!doc.is_object() || bundles == doc.end() || !bundles->is_object())
    return Fail(error, "manifest.json holds no \"bundles\" object");
  Dependencies table;
  for (const auto& [bundleName, deps] : bundles->items()) {
    if (!deps.is_array() || deps.empty()) continue;
    std::vector<std::string> names;
    for (const auto& dep : deps)
      if (dep.is_string()) names.push_back(dep.get<std::string>());
    if (!names.empty()) table[bundleName] = std::move(names);
  }
  return table;
}

}  // namespace framework
