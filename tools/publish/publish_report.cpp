/*
 * Puts a filled report into words for a person, in a fixed order of versions, bundle counts and
 * names, warnings and written paths, with one helper wording the three version lines alike.
 */
#include "tools/publish/publish_report.h"

namespace tools {
namespace {

std::string VersionLine(const char* what, const std::string& before, const std::string& now, bool hadPrevious,
                        bool contentChanged) {
  std::string line = std::string(what) + " ";
  if (!hadPrevious) return line + now + " (new)";
  if (before == now) return line + now + (contentChanged ? " (unchanged version, content changed)" : " (unchanged)");
  return line + (before.empty() ? "-" : before) + " -> " + now;
}

}  // namespace

std::vector<std::string> PublishReport::Lines() const {
  std::vector<std::string> lines;
  lines.push_back("main version " + gameMainVersion + (hadPrevious ? ", compared with the previous publication"
                                                                   : ", no previous publication"));
  lines.push_back(VersionLine("code version", previousCodeVersion, codeVersion, hadPrevious, codeChanged));
  lines.push_back(VersionLine("database version", previousDbVersion, dbVersion, hadPrevious, dbChanged));
  // The report has no flag for resource content as it has for code and database, so a difference
  // in any of the three bundle lists stands in for it.
  lines.push_back(VersionLine("resource version", previousResVersion, resVersion, hadPrevious,
                              !added.empty() || !changed.empty() || !removed.empty()));
  lines.push_back("bundles: " + std::to_string(bundles) + " (" + std::to_string(added.size()) + " added, " +
                  std::to_string(changed.size()) + " changed, " + std::to_string(removed.size()) + " removed)");
  for (const auto& name : added) lines.push_back("  + " + name);
  for (const auto& name : changed) lines.push_back("  ~ " + name);
  for (const auto& name : removed) lines.push_back("  - " + name);
  for (const auto& warning : warnings) lines.push_back("warning: " + warning);
  lines.push_back("version record " + recordPath.string() + ", signed by key " + publicKey);
  // An empty path means that this run wrote no root.
  if (!rootPath.empty()) lines.push_back("root of trust " + rootPath.string());
  return lines;
}

}  // namespace tools
