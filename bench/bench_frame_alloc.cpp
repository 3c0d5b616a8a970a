// Heap allocations made by a steady match frame: the real match scene played by the autoplay bot,
// with every operator new of the process counted, and every block Bullet's allocator takes from
// the heap (Bullet allocates with malloc, past operator new). A steady frame is a frame of play: no point is
// being reset and no object is made or removed. Those allocate nothing (goal: 0). A point's reset
// and effects (the crowd's first reaction names its parameters), a scene load and the results scene
// may allocate.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/app_frame.h"
#include "app/autoplay_bot.h"
#include "app/game_setup.h"
#include "bench/support/ratio_reporter.h"
#include "engine/core/console.h"
#include "engine/physics/bullet_block_pool.h"
#include "engine/scene/engine.h"
#include "game/match/game_manager.h"
#include "game/shared/scene_names.h"

namespace {
std::atomic<long> g_allocations{0};

long Allocations() {
  return g_allocations.load(std::memory_order_relaxed) + static_cast<long>(engine::BulletBlockPool::heapAllocations());
}
}  // namespace

// The replacements below pair malloc with free on purpose; GCC sees the library's inlined new
// expressions meet this free and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

long g_steadyFrames = 0, g_steadyAllocations = -1, g_otherFrames = 0;

// Plays into the first rally of a match, then counts the allocations of the next frames that stay
// within that match scene (a frame that loads a scene ends the count).
void BM_SteadyMatchFrame(benchmark::State& state) {
  engine::Console::SetQuiet(true);
  engine::EngineOptions options;
  options.seed = 7;
  engine::Engine eng(options);
  app::RegisterScenes(eng);
  app::AutoplayBot bot(0.7, 7);
  app::AppFrame frame(eng);
  eng.LoadSceneNow(game::SceneNames::Game);
  for (int i = 0; i < 600; ++i) {  // serve, settle: ten seconds of play
    bot.Tick(eng);
    frame.Run(1.0 / 60.0);
  }
  long steady = 0, steadyAllocations = 0, other = 0;
  for (auto _ : state) {
    const auto* managerBefore = eng.scene().FindObjectOfType<game::GameManager>();
    const bool resettingBefore = managerBefore && managerBefore->resetting();
    const size_t objectsBefore = eng.scene().objectCount();
    const uint64_t madeBefore = eng.scene().objectsMade();
    const long before = Allocations();
    bot.Tick(eng);
    frame.Run(1.0 / 60.0);
    const long made = Allocations() - before;
    const auto* manager = eng.scene().FindObjectOfType<game::GameManager>();
    if (!manager) break;  // the match is over
    if (!resettingBefore && !manager->resetting() && eng.scene().objectCount() == objectsBefore &&
        eng.scene().objectsMade() == madeBefore) {
      ++steady;
      steadyAllocations += made;
    } else {
      ++other;
    }
  }
  g_steadyFrames = steady;
  g_steadyAllocations = steadyAllocations;
  g_otherFrames = other;
  state.counters["steady_frames"] = static_cast<double>(steady);
  state.counters["steady_allocations"] = static_cast<double>(steadyAllocations);
  engine::Console::SetQuiet(false);
}
BENCHMARK(BM_SteadyMatchFrame)->Iterations(1800)->Repetitions(1);

class AllocGoal final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    if (g_steadyAllocations < 0 || g_steadyFrames == 0) return;
    std::printf("steady match frames: %ld (and %ld frames that made or removed objects)\n", g_steadyFrames, g_otherFrames);
    ReportGoal("allocations per steady match frame", static_cast<double>(g_steadyAllocations) / static_cast<double>(g_steadyFrames), 0.0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  AllocGoal reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 1);
}
