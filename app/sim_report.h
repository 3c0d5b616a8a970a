#pragma once
// The designer's view of headless runs (one per skill, as `zeph sim --json` writes them), with the
// runs of a baseline content beside them when one was played: an HTML page that stands alone
// (inline SVG charts, no script) and a CSV file of the matches.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace app {

class SimReport {
 public:
  using Json = nlohmann::ordered_json;

  // False, with the reason, when the file cannot be written.
  static bool WriteHtml(const std::vector<Json>& runs, const std::vector<Json>& baselines, const std::string& path,
                        std::string& error);
  static bool WriteCsv(const std::vector<Json>& runs, const std::string& path, std::string& error);

  // `baselines` pair with `runs` by position (same seed and skill); empty: no comparison.
  static std::string Html(const std::vector<Json>& runs, const std::vector<Json>& baselines = {});
  static std::string Csv(const std::vector<Json>& runs);
};

}  // namespace app
