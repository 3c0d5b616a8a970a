// The engine's hot paths against the plain code they stand in for, measured in the same run:
//
//   frame loop    a frame of 200 objects with Update hooks, per object, against a plain loop of
//                 virtual Update calls; an empty frame, in plain Update calls
//   sequences     co_await Wait() and the resume, against a vector of {due time, std::function}
//                 timers doing the same work (goal: at most 2x)
//   store         PlayerPrefs::SetInt, committed, against a raw prepared INSERT OR REPLACE with the
//                 same pragmas on a file in a temporary folder (goal: at most 1.2x)
//
// The ratios are printed after the table; each side's time is its fastest repetition.

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/game_time.h"
#include "engine/scene/engine.h"
#include "engine/store/player_prefs.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kObjects = 200;

std::int64_t g_sink = 0;

// --- frame loop --------------------------------------------------------------------------------

// The work of one Update on both sides.
class Ticker final : public engine::Component {
 public:
  void Update() override { ++ticks_; }
  std::int64_t ticks_ = 0;
};

struct PlainUpdatable {
  virtual ~PlainUpdatable() = default;
  virtual void Update() = 0;
};
struct PlainTicker final : PlainUpdatable {
  void Update() override { ++ticks_; }
  std::int64_t ticks_ = 0;
};
// Never in the loop; with a second overrider in sight the compiler cannot guess the target of
// the plain loop's calls, so that they stay the virtual calls a plain loop makes.
struct OtherPlainTicker final : PlainUpdatable {
  void Update() override { ticks_ += 2; }
  std::int64_t ticks_ = 0;
};

void BM_PlainUpdateLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainUpdatable>> objects;
  for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<PlainTicker>());
  OtherPlainTicker other;
  benchmark::DoNotOptimize(&other);
  for (auto _ : state) {
    for (auto& o : objects) o->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Frame(benchmark::State& state) {
  engine::Engine engine;
  for (int i = 0; i < state.range(0); ++i) {
    engine.scene().CreateObject("ticker" + std::to_string(i))->AddComponent<Ticker>();
  }
  engine.RunFrame(kFrame);  // the Starts
  for (auto _ : state) {
    engine.RunFrame(kFrame);
    benchmark::ClobberMemory();
  }
}

// --- sequences -----------------------------------------------------------------------------------

// Staggered waits: each sequence (and each timer) asks for 0, 1, 2 or 3 frames' worth of game time
// between its steps, so that a frame resumes some and passes over the others.
double WaitOf(int i, bool staggered) { return staggered ? (i % 4) * kFrame : 0.0; }

engine::Sequence Repeat(std::int64_t& counter, double wait) {
  for (;;) {
    ++counter;
    co_await engine::Wait(wait);
  }
}

void BM_SequenceWait(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool staggered = state.range(1) != 0;
  engine::Engine engine;
  engine::GameObject* owner = engine.scene().CreateObject("owner");
  std::int64_t counter = 0;
  for (int i = 0; i < count; ++i) engine.sequences().Start(owner, Repeat(counter, WaitOf(i, staggered)));
  for (auto _ : state) {
    engine.time().BeginFrame(kFrame);
    engine.sequences().RunDue();
    benchmark::ClobberMemory();
  }
  g_sink += counter;
  state.counters["resumes/frame"] = static_cast<double>(counter) / static_cast<double>(state.iterations() + 1);
}

void BM_CallbackTimers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool staggered = state.range(1) != 0;
  struct Timer {
    double due;
    std::function<void()> fire;
  };
  engine::GameTime time;
  std::vector<Timer> timers;
  timers.reserve(count);
  std::int64_t counter = 0;
  constexpr double kEpsilon = engine::GameTime::kTimeEpsilon;
  for (int i = 0; i < count; ++i) {
    const double wait = WaitOf(i, staggered);
    ++counter;  // the first step runs at the start, as a sequence's does
    timers.push_back({time.time() + wait - kEpsilon, {}});
    Timer& t = timers.back();
    t.fire = [&counter, &t, &time, wait] {
      ++counter;
      t.due = time.time() + wait - kEpsilon;
    };
  }
  for (auto _ : state) {
    time.BeginFrame(kFrame);
    const double now = time.time();
    for (auto& t : timers)
      if (t.due <= now) t.fire();
    benchmark::ClobberMemory();
  }
  g_sink += counter;
  state.counters["resumes/frame"] = static_cast<double>(counter) / static_cast<double>(state.iterations() + 1);
}

// --- preference store ----------------------------------------------------------------------------

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zeph-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (int i = 0; i < 16; ++i) k.push_back("Level_" + std::to_string(i) + "_BestScore");
    return k;
  }();
  return keys;
}

void BM_RawSqliteUpsert(benchmark::State& state) {
  TempFolder dir;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  const std::string file = (dir.path() / "raw.sqlite").string();
  if (dir.path().empty() || sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db,
                   "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
                   nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1,
                         SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot set up the raw database");
    sqlite3_close(db);
    return;
  }
  const auto& keys = Keys();
  int value = 0;
  for (auto _ : state) {
    const std::string& key = keys[static_cast<size_t>(value) % keys.size()];
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, 0);
    sqlite3_bind_int(upsert, 3, value++);
    if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(upsert);
  }
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}

void BM_PlayerPrefsSetInt(benchmark::State& state) {
  TempFolder dir;
  engine::PlayerPrefs prefs(dir.path() / "prefs.sqlite");
  if (!prefs.persistent()) {
    state.SkipWithError("the store did not open");
    return;
  }
  const auto& keys = Keys();
  int value = 0;
  for (auto _ : state) {
    prefs.SetInt(keys[static_cast<size_t>(value) % keys.size()], value);
    ++value;
  }
  benchmark::DoNotOptimize(prefs.GetInt(keys[0]));
}

BENCHMARK(BM_PlainUpdateLoop);
BENCHMARK(BM_Frame)->Arg(0)->Arg(kObjects);
BENCHMARK(BM_CallbackTimers)->Args({kObjects, 0})->Args({kObjects, 1});
BENCHMARK(BM_SequenceWait)->Args({kObjects, 0})->Args({kObjects, 1});
BENCHMARK(BM_RawSqliteUpsert);
BENCHMARK(BM_PlayerPrefsSetInt);

class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    const double plainCall = Get("BM_PlainUpdateLoop") / kObjects;
    const double empty = Get("BM_Frame/0");
    const std::string objects = std::to_string(kObjects);
    const double full = Get(std::string("BM_Frame/").append(objects));
    if (plainCall > 0 && empty > 0 && full > 0) {
      const double perObject = (full - empty) / kObjects;
      std::printf("frame loop: %.1f ns per object per frame = %.2fx a plain virtual Update call (%.2f ns)\n",
                  perObject, perObject / plainCall, plainCall);
      std::printf("empty frame: %.0f ns = %.0f plain Update calls\n", empty, empty / plainCall);
    }
    for (const char* variant : {"0", "1"}) {
      const std::string args = std::string("/").append(objects).append("/").append(variant);
      const double timers = Get(std::string("BM_CallbackTimers").append(args));
      const double sequences = Get(std::string("BM_SequenceWait").append(args));
      if (timers > 0 && sequences > 0)
        ReportGoal(std::string("sequence wait and resume (") + (*variant == '0' ? "every frame" : "staggered") +
                       ") against the callback timers",
                   sequences / timers, 2.0);
    }
    const double raw = Get("BM_RawSqliteUpsert");
    const double prefs = Get("BM_PlayerPrefsSetInt");
    if (raw > 0 && prefs > 0) ReportGoal("PlayerPrefs::SetInt against the raw prepared upsert", prefs / raw, 1.2);
  }

};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 5);
}
