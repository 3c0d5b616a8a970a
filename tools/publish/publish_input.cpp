/*
 * Reads publish.json from a content folder into a PublishInput and checks it on the way. Checks
 * run from the cheap and local to the global: document shape, versions, the module and database
 * files, each bundle by itself, then the dependencies between bundles. The first failure ends the
 * load with a message, while an unmapped extension only adds a warning. The cycle search relies on
 * the dependency names having been resolved before it.
 */
#include "tools/publish/publish_input.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/io/safe_name.h"
#include "platform/io/writable_store.h"

namespace tools {
namespace {

using nlohmann::json;

// Returns true for an absent optional key and leaves out as it was, so callers see their default.
// A key that is present with another type fails even when it is optional.
bool ReadString(const json& doc, const char* key, bool required, std::string& out, std::string& error) {
  auto it = doc.find(key);
  if (it == doc.end()) {
    if (required) error = std::string("publish.json: \"") + key + "\" is missing";
    return !required;
  }
  if (!it->is_string()) {
    error = std::string("publish.json: \"") + key + "\" must be a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// The path check comes first, so a rejected path never reaches the disk. The error_code overload
// makes a failed lookup count as "not a file" instead of throwing.
bool IsContentFile(const std::filesystem::path& dir, const std::string& rel) {
  std::error_code ec;
  return platform::WritableStore::IsSafeRelativePath(rel) && std::filesystem::is_regular_file(dir / rel, ec);
}

// Depth-first walk; true when a bundle reaches itself through its dependencies.
bool HasCycle(const std::string& name, const std::map<std::string, const BundleInput*>& byName,
              std::map<std::string, int>& state, std::string& path) {
  // The state is 0 for not visited (what the map inserts), 1 for on the current walk, 2 for
  // finished without a cycle. Meeting a 1 again closes a cycle. The reference survives the
  // recursion because inserting into a std::map does not move its elements.
  int& s = state[name];
  if (s == 1) {
    path = name;
    return true;
  }
  if (s == 2) return false;
  s = 1;
  // at() throws for an unknown name, so every dependency must be known to byName before the walk
  // starts.
  for (const auto& dep : byName.at(name)->dependencies) {
    if (HasCycle(dep, byName, state, path)) {
      // Each caller puts its own name in front while unwinding. With a depending on b and b on a,
      // path grows from "a" to "b -> a" to "a -> b -> a".
      path = name + " -> " + path;
      return true;
    }
  }
  s = 2;
  return false;
}

}  // namespace

// The comparison is exact: the extension includes its dot and must be in lower case, so ".PNG" is
// not mapped.
bool IsMappedAssetExtension(const std::string& extension) {
  static const std::set<std::string> kinds = {".data", ".template", ".animator", ".scene", ".json",
                                              ".bytes", ".png",   ".ogg",        ".wav"};
  return kinds.count(extension) > 0;
}

// On failure input may be partly filled, so use it only when this returns true.
bool LoadPublishInput(const std::filesystem::path& contentDir, PublishInput& input, std::string& error) {
  input = {};
  const auto file = contentDir / "publish.json";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // test turns into an error.
  json doc = json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file.string() + " is not a JSON object";
    return false;
  }
  struct Field {
    const char* key;
    std::string* out;
  } versions[] = {{"GameMainVersion", &input.gameMainVersion},
                  {"CodeVersion", &input.codeVersion},
                  {"DBVersion", &input.dbVersion},
                  {"ResVersion", &input.resVersion}};
  for (const Field& f : versions) {
    if (!ReadString(doc, f.key, true, *f.out, error)) return false;
    // Versions are path segments of the remote root.
    if (!platform::IsPlainFileName(*f.out) || f.out->find('$') != std::string::npos) {
      error = std::string("publish.json: \"") + f.key + "\" = \"" + *f.out + "\" is not a plain file name";
      return false;
    }
  }
  if (input.resVersion == "Dev") {
    error = "publish.json: \"ResVersion\" may not be \"Dev\" (that folder is the development root)";
    return false;
  }
  if (!ReadString(doc, "module", true, input.module, error) || !ReadString(doc, "database", true, input.database, error) ||
      !ReadString(doc, "DownloadUrl", false, input.downloadUrl, error) ||
      !ReadString(doc, "Published", false, input.published, error))
    return false;
  for (const auto* path : {&input.module, &input.database}) {
    if (!IsContentFile(contentDir, *path)) {
      error = "publish.json names '" + *path + "', which is not a file inside " + contentDir.string();
      return false;
    }
  }
  auto bundles = doc.find("bundles");
  if (bundles == doc.end() || !bundles->is_array()) {
    error = "publish.json: \"bundles\" must be an array";
    return false;
  }
  std::map<std::string, const BundleInput*> byName;
  // byName keeps pointers to elements of this vector. Reserving the full count up front keeps
  // push_back from reallocating and leaving them dangling.
  input.bundles.reserve(bundles->size());
  for (const json& b : *bundles) {
    BundleInput bundle;
    // The key must be known to exist before b["name"] is read, because operator[] on a const json
    // object does not allow a missing key.
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
      error = "publish.json: every bundle needs a \"name\" string";
      return false;
    }
    bundle.name = b["name"].get<std::string>();
    const std::string where = "bundle \"" + bundle.name + "\": ";
    // '$' is refused because the published file name joins name and MD5 with it, as in
    // name$md5.dat.
    if (!platform::IsPlainFileName(bundle.name) || bundle.name.find('$') != std::string::npos ||
        bundle.name == "manifest" || bundle.name == "version" || bundle.name == "local_version") {
      error = where + "the name is not a plain file name (or is reserved)";
      return false;
    }
    if (byName.count(bundle.name)) {
      error = where + "listed twice";
      return false;
    }
    if (!b.contains("kind") || !b["kind"].is_number_integer() || b["kind"].get<int>() < 0 || b["kind"].get<int>() > 2) {
      error = where + "\"kind\" must be 0 (start), 1 (packaged) or 2 (play)";
      return false;
    }
    bundle.kind = b["kind"].get<int>();
    if (!b.contains("assets") || !b["assets"].is_array() || b["assets"].empty()) {
      error = where + "\"assets\" must be a non-empty array";
      return false;
    }
    // Duplicates are looked for within one bundle only; two bundles may list the same asset.
    std::set<std::string> seen;
    for (const json& a : b["assets"]) {
      if (!a.is_string()) {
        error = where + "every asset must be a path string";
        return false;
      }
      std::string asset = a.get<std::string>();
      if (!platform::WritableStore::IsSafeRelativePath(asset)) {
        error = where + "asset path '" + asset + "' must be relative, without '..'";
        return false;
      }
      if (!IsContentFile(contentDir, asset)) {
        error = where + "asset '" + asset + "' is missing from " + contentDir.string();
        return false;
      }
      if (!seen.insert(asset).second) {
        error = where + "asset '" + asset + "' listed twice";
        return false;
      }
      const auto ext = std::filesystem::path(asset).extension().string();
      // Bundles whose names start with res_ or desc_ are exempt from the extension warning.
      const bool uiPackage = bundle.name.starts_with("res_") || bundle.name.starts_with("desc_");
      if (!uiPackage && !IsMappedAssetExtension(ext))
        input.warnings.push_back(where + "asset '" + asset + "' has an extension that is not mapped by name");
      bundle.assets.push_back(std::move(asset));
    }
    if (b.contains("dependencies")) {
      if (!b["dependencies"].is_array()) {
        error = where + "\"dependencies\" must be an array";
        return false;
      }
      for (const json& d : b["dependencies"]) {
        if (!d.is_string()) {
          error = where + "every dependency must be a bundle name";
          return false;
        }
        bundle.dependencies.push_back(d.get<std::string>());
      }
    }
    input.bundles.push_back(std::move(bundle));
    // The key and pointer are taken from the stored element, since the local bundle has just been
    // moved from.
    byName[input.bundles.back().name] = &input.bundles.back();
  }
  // Done after all bundles are read, so a bundle may depend on one listed further down.
  for (const auto& bundle : input.bundles) {
    for (const auto& dep : bundle.dependencies) {
      if (!byName.count(dep)) {
        error = "bundle \"" + bundle.name + "\": dependency \"" + dep + "\" is not a bundle of publish.json";
        return false;
      }
    }
  }
  // Shared by all starting points, so a bundle finished in one walk is not walked again from the
  // next.
  std::map<std::string, int> state;
  for (const auto& bundle : input.bundles) {
    std::string path;
    if (HasCycle(bundle.name, byName, state, path)) {
      error = "bundle dependencies form a cycle: " + path;
      return false;
    }
  }
  return true;
}

}  // namespace tools
