#pragma once
// `zeph sim`: one headless run per skill asked for, from the same seed, and what they are written
// to: the summary on stdout (text or JSON), an HTML report and a CSV file of the matches.

#include <ostream>
#include <string>
#include <vector>

#include "app/headless_runner.h"

namespace app {

struct SimCommand {
  SimOptions run;              // its skill is replaced by each of `skills`
  std::vector<double> skills;  // one run each; several run side by side in processes of their own
  std::string report;          // HTML report file; empty: none
  std::string csv;             // CSV file of the matches; empty: none
  std::string record;          // replay file to write (one skill); empty: none
  std::string replay;          // replay file to play and check instead of the bot; empty: none
  std::string content;         // unpublished content folder to play with; empty: none
  std::string baseline;        // content folder or host base played alongside for comparison
};

// Runs the command; returns the process exit code (the worst of the runs', 1 when a file could not
// be written).
int RunSim(const SimCommand& command, std::ostream& out);

}  // namespace app
