#pragma once

#include <string>
#include <utility>
#include <vector>

namespace framework {

// What one start-up did, for the front end's summary.
struct StartupReport {
  // The module reported "Event_UI_Already_EnterGame" and the page closed.
  bool entered = false;
  // The flow stopped with the page up (its tip says why).
  bool stopped = false;
  // "china", "oversea", or empty when no remote node was used.
  std::string node;
  // The remote root in use; empty when none.
  std::string root;
  // Files the flow fetched and kept ("GameResVersion_1.dat", "Hotfix.bytes", "RnDatabase.db").
  std::vector<std::string> downloaded;
  // Files refused, with the reason.
  std::vector<std::pair<std::string, std::string>> refused;
  // The new module was set aside and the last good one entered.
  bool rolledBack = false;
  // The last tip shown on the page.
  std::string tip;
};

}  // namespace framework
