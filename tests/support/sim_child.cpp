// A child process for crash and full-disk tests: plays a headless run on a data folder, optionally
// killing itself with SIGKILL right after the n-th write to the store's files, and exits with the
// run's exit code. Its errors go to stderr.
//
//   sim_child DATA_DIR MATCHES SEED [KILL_AFTER_WRITES]

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "app/headless_runner.h"
#include "tests/support/store_write_killer.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: sim_child DATA_DIR MATCHES SEED [KILL_AFTER_WRITES]\n";
    return 64;
  }
  testsupport::StoreWriteKiller::Install(argc > 4 ? std::atol(argv[4]) : 0);
  app::SimOptions o;
  o.dataDir = argv[1];
  o.matches = std::strtoull(argv[2], nullptr, 10);
  o.seed = std::strtoull(argv[3], nullptr, 10);
  o.progress = false;
  std::ostringstream out;
  const int rc = app::RunHeadless(o, out);
  std::cout << out.str();
  return rc;
}
