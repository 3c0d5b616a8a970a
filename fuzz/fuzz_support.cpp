/*
 * Gives fuzz targets a private folder and silences the engine console. The console is set up
 * during static initialisation, while the folder is made by the first ScratchDir call and removed
 * when its static object is destroyed at normal exit.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/console.h"

namespace fuzzsupport {
namespace {

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    // Memory-backed when the machine has /dev/shm: a disk's journal would cost more than the parse.
    std::error_code ec;
    // A set TMPDIR takes precedence over shared memory.
    const bool shm = std::getenv("TMPDIR") == nullptr && access("/dev/shm", W_OK) == 0;
    const std::filesystem::path base = shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    // The process id keeps fuzzers running in parallel apart; leftovers under a reused id are
    // removed next.
    dir = base / ("zeph-fuzz-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::fprintf(stderr, "cannot make the scratch folder %s: %s\n", dir.c_str(), ec.message().c_str());
      std::abort();
    }
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Runs before the first input.
const bool kQuiet = [] {
  // Only the exact value "1" keeps the log; otherwise a sink that drops each line is installed.
  const char* verbose = std::getenv("ZEPH_FUZZ_VERBOSE");
  if (!verbose || std::string_view(verbose) != "1") {
    engine::Console::SetSink([](engine::LogChannel, std::string_view) {});
  }
  return true;
}();

}  // namespace

const std::filesystem::path& ScratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also catches late write errors.
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    std::abort();
  }
}

}  // namespace fuzzsupport
