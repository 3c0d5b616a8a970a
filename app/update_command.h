#pragma once
// `zeph update --remote BASE [--data-dir DIR]`: the resource update of the start-up road, headless,
// against the remote root BASE/ZEPH/GameResourcesUpdate, until the name maps are built. The
// version record passes the same gate as at the start-up (UpdateTrust, with the keys of the data
// folder's settings) before anything it names is fetched.

#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace app {

struct UpdateOptions {
  std::string remote;   // host base address
  std::string dataDir;  // empty: the default data folder
  double timeoutSeconds = 600;
  bool progress = true;  // a progress line on stderr when it is a terminal
};

void AddUpdateOptions(CLI::App& command, UpdateOptions& options);

// Prints what was fetched, the progress and speed, and the final map counts. Returns 0 when the
// maps were built, 1 when the version record or the resource list could not be fetched, read or
// trusted (or the update did not end in time), 2 for bad options or settings.
int RunUpdate(const UpdateOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app
