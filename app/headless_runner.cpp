#include "app/headless_runner.h"

#include <chrono>

#include "engine/scene/engine.h"

namespace app {

int RunHeadless(const SimOptions& options, std::ostream& out) {
  engine::EngineOptions eo;
  eo.dataDir = options.dataDir;
  eo.seed = options.seed;
  engine::Engine eng(eo);
  const auto start = std::chrono::steady_clock::now();
  for (uint64_t f = 0; f < options.frames; ++f) eng.RunFrame(1.0 / 60.0);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out << "frames " << eng.time().frameCount() << ", game seconds " << eng.time().time() << ", wall seconds " << wall
      << "\n";
  return 0;
}

}  // namespace app
