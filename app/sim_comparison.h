#pragma once
// A run set against its baseline (same seed and skill, other content): the summary figures that
// differ, for the JSON and the report.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace app {

class SimComparison {
 public:
  using Json = nlohmann::ordered_json;

  // The figures compared: the summary's totals, in its order.
  static const std::vector<std::string>& Figures();
  // One entry per skill: {"skill", "figures": {name: {"run", "baseline"}}} with the figures that
  // differ; runs and baselines pair by position.
  static Json Differences(const std::vector<Json>& runs, const std::vector<Json>& baselines);
};

}  // namespace app
