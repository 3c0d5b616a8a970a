#pragma once
// The designer's view of headless runs (one per skill, as `zeph sim --json` writes them): an HTML
// page that stands alone (inline SVG charts, no script) and a CSV file of the matches.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace app {

class SimReport {
 public:
  using Json = nlohmann::ordered_json;

  // False, with the reason, when the file cannot be written.
  static bool WriteHtml(const std::vector<Json>& runs, const std::string& path, std::string& error);
  static bool WriteCsv(const std::vector<Json>& runs, const std::string& path, std::string& error);

  static std::string Html(const std::vector<Json>& runs);
  static std::string Csv(const std::vector<Json>& runs);
};

}  // namespace app
