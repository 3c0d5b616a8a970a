// Progress across headless runs: runs on one data folder continue each other, and a killed run
// loses nothing it had stored.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay_bot.h"
#include "app/game_setup.h"
#include "app/headless_runner.h"
#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "engine/store/player_prefs.h"
#include "game/progress/dance_scene.h"
#include "game/progress/tournament_progress.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using game::PrefsKeys;

struct Played {
  int tournament;  // as shown, from 1
  int round;       // 0 … 2
  bool won;
};

int RoundOf(const std::string& name) { return name == "quarter-final" ? 0 : name == "semi-final" ? 1 : 2; }

std::vector<Played> Simulate(const std::string& dataDir, uint64_t matches, uint64_t seed,
                             std::vector<int>* shots = nullptr) {
  app::SimOptions o;
  o.dataDir = dataDir;
  o.matches = matches;
  o.seed = seed;
  o.progress = false;
  std::ostringstream out;
  EXPECT_EQ(app::RunHeadless(o, out), 0);
  std::vector<Played> played;
  const std::regex line(R"(Match \d+ · Tournament #(\d+) · ([a-z-]+): (won|lost) [0-9 -]+ · shots (\d+))");
  std::string text = out.str();
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    played.push_back({std::stoi((*it)[1]), RoundOf((*it)[2]), (*it)[3] == "won"});
    if (shots) shots->push_back(std::stoi((*it)[4]));
  }
  EXPECT_EQ(played.size(), matches) << text;
  return played;
}

// Replays results through the progress rules on a fresh store, checking that each match was
// announced at the tournament and round the stored progress stood at; returns that store's state.
struct Progress {
  int match, tournamentMatch, tournament;
};
Progress Replay(const std::vector<Played>& played) {
  engine::PlayerPrefs prefs;
  game::TournamentProgress p(prefs);
  for (size_t i = 0; i < played.size(); ++i) {
    EXPECT_EQ(played[i].tournament, p.tournament() + 1) << "match " << i + 1;
    EXPECT_EQ(played[i].round, p.matchInTournament()) << "match " << i + 1;
    if (played[i].won)
      p.RecordWin();
    else
      p.RecordLoss();
  }
  return {prefs.GetInt(PrefsKeys::Match), p.matchInTournament(), p.tournament()};
}

Progress Stored(const testsupport::TempDir& dir) {
  engine::PlayerPrefs prefs(dir.path() / "prefs.sqlite");
  return {prefs.GetInt(PrefsKeys::Match), prefs.GetInt(PrefsKeys::TournamentMatchNumber),
          prefs.GetInt(PrefsKeys::Tournament)};
}

void ExpectSame(const Progress& a, const Progress& b) {
  EXPECT_EQ(a.match, b.match);
  EXPECT_EQ(a.tournamentMatch, b.tournamentMatch);
  EXPECT_EQ(a.tournament, b.tournament);
}

TEST(SimProgress, TwoRunsOfSixContinueWhereOneRunOfTwelveWould) {
  testsupport::TempDir split, whole;
  std::vector<Played> halves = Simulate(split.str(), 6, 3);
  const std::vector<Played> second = Simulate(split.str(), 6, 4);
  halves.insert(halves.end(), second.begin(), second.end());
  const std::vector<Played> all = Simulate(whole.str(), 12, 3);
  // Each sequence of results, replayed from a fresh store, announces every match where it stood
  // and ends in the stored progress: the second run lost nothing of the first.
  ExpectSame(Replay(halves), Stored(split));
  ExpectSame(Replay(all), Stored(whole));
  // The first six matches of both are the same run.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(halves[i].won, all[i].won) << i;
}

// An interstitial open longer than the match needs to hand out the next serve: every match is
// played, counted once and announced where the stored progress stood.
TEST(SimProgress, LongAdvertsNeitherInventNorLoseResults) {
  for (int showSeconds : {4, 15}) {
    SCOPED_TRACE(std::to_string(showSeconds) + " s adverts");
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "settings.json") << R"({"adNetwork":{"showSeconds":)" << showSeconds << "}}";
    std::vector<int> shots;
    const std::vector<Played> played = Simulate(dir.str(), 12, 2, &shots);
    for (size_t i = 0; i < shots.size(); ++i) EXPECT_GT(shots[i], 0) << "match " << i + 1 << " was never played";
    ExpectSame(Replay(played), Stored(dir));
  }
}

// A child process plays until two results scenes have stored their progress, reports the stored
// keys, and is killed while the game is still running.
TEST(SimProgress, AKilledRunKeepsEveryKeyItWrote) {
  testsupport::TempDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    engine::Console::SetQuiet(true);
    engine::EngineOptions eo;
    eo.dataDir = dir.path();
    eo.seed = 9;
    engine::Engine eng(eo);
    app::RegisterScenes(eng);
    app::AutoplayBot bot(0.8, 9);
    eng.LoadSceneNow(game::SceneNames::Game);
    engine::Ref<game::DanceScene> seen;
    int results = 0;
    for (int frame = 0; frame < 600000 && results < 2; ++frame) {
      bot.Tick(eng);
      eng.RunFrame(1.0 / 60.0);
      app::PumpServices();
      auto* d = eng.scene().FindObjectOfType<game::DanceScene>();
      if (d && d != seen.get() && eng.time().frameCount() > 0) {
        seen = d;
        ++results;
      }
    }
    // The results scene of the last visit has run its start step by now (one frame later).
    eng.RunFrame(1.0 / 60.0);
    auto& p = eng.prefs();
    const std::string report = std::to_string(p.GetInt(PrefsKeys::Match)) + " " +
                               std::to_string(p.GetInt(PrefsKeys::TournamentMatchNumber)) + " " +
                               std::to_string(p.GetInt(PrefsKeys::Diamonds)) + " " +
                               std::to_string(p.GetInt(PrefsKeys::Opponent(1))) + " " +
                               std::to_string(p.HasKey(PrefsKeys::MiddleLayerWinner)) + "\n";
    if (write(fds[1], report.data(), report.size()) < 0) _exit(3);
    for (;;) pause();
  }
  close(fds[1]);
  char buf[128] = {};
  ssize_t got = 0;
  while (got < static_cast<ssize_t>(sizeof buf) - 1) {
    const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - static_cast<size_t>(got));
    if (n <= 0) break;
    got += n;
    if (std::string(buf).find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  int match = -1, tmn = -1, diamonds = -1, opponent1 = -1, hasBracket = -1;
  ASSERT_EQ(std::sscanf(buf, "%d %d %d %d %d", &match, &tmn, &diamonds, &opponent1, &hasBracket), 5) << buf;

  engine::PlayerPrefs prefs(dir.path() / "prefs.sqlite");
  EXPECT_EQ(prefs.GetInt(PrefsKeys::Match), match);
  EXPECT_EQ(prefs.GetInt(PrefsKeys::TournamentMatchNumber), tmn);
  EXPECT_EQ(prefs.GetInt(PrefsKeys::Diamonds), diamonds);
  EXPECT_EQ(prefs.GetInt(PrefsKeys::Opponent(1)), opponent1);
  EXPECT_EQ(prefs.HasKey(PrefsKeys::MiddleLayerWinner), hasBracket == 1);
}

// What the store holds after a kill, as far as the progress invariants go.
struct Snapshot {
  int match, tournamentMatch, tournament, diamonds, unlocked, player;
};

Snapshot Read(const std::filesystem::path& dir) {
  engine::PlayerPrefs prefs(dir / "prefs.sqlite");
  Snapshot s{prefs.GetInt(PrefsKeys::Match), prefs.GetInt(PrefsKeys::TournamentMatchNumber),
             prefs.GetInt(PrefsKeys::Tournament), prefs.GetInt(PrefsKeys::Diamonds), 0,
             prefs.GetInt(PrefsKeys::Player)};
  for (int n = 0; n < 64; ++n) s.unlocked += prefs.GetInt(PrefsKeys::Unlocked(n)) == 1;
  return s;
}

// Plays a 20-match run in a child process that is killed right after its n-th write to the store's
// files; true when the run ended before that write.
bool RunKilledAfter(long n, const std::filesystem::path& dir) {
  const auto run = testsupport::RunChild({ZEPH_SIM_CHILD, dir.string(), "20", "5", std::to_string(n)});
  if (!run.exited) {
    EXPECT_EQ(run.code, SIGKILL) << "after write " << n;
    return false;
  }
  EXPECT_EQ(run.code, 0) << "after write " << n << ": " << run.output;
  return true;
}

// A kill at any moment of a run leaves a store whose progress keys agree with each other: no
// result half recorded, no diamonds spent without the character they bought.
TEST(SimProgress, AKillAfterAnyWriteLeavesConsistentProgress) {
  Snapshot before{0, 0, 0, 0, 0, 0};
  bool sawPurchase = false, sawTournament = false;
  // Several children at a time (the runs are independent; half the cores, 2 to 8, so that a slow
  // sanitizer build stays within its time), checked in the order of their kill points.
  const long kAtOnce = std::clamp<long>(static_cast<long>(std::thread::hardware_concurrency()) / 2, 2, 8);
  bool finished = false;
  long n = 0;
  while (!finished && !testing::Test::HasFailure()) {
    std::vector<std::unique_ptr<testsupport::TempDir>> dirs;
    std::vector<std::future<bool>> runs;
    for (long k = 0; k < kAtOnce; ++k) {
      dirs.push_back(std::make_unique<testsupport::TempDir>());
      runs.push_back(std::async(std::launch::async, RunKilledAfter, n + 1 + k, dirs.back()->path()));
    }
    for (long k = 0; k < kAtOnce && !finished; ++k) {
      ++n;
      finished = runs[static_cast<size_t>(k)].get();
      const Snapshot s = Read(dirs[static_cast<size_t>(k)]->path());
      SCOPED_TRACE("killed after write " + std::to_string(n));
      EXPECT_EQ(s.match, 3 * s.tournament + s.tournamentMatch);
      EXPECT_GE(s.tournamentMatch, 0);
      EXPECT_LE(s.tournamentMatch, 2);
      EXPECT_GE(s.diamonds, 0);
      // One more write shows a purchase whole or not at all.
      EXPECT_EQ(s.diamonds < before.diamonds, s.unlocked > before.unlocked)
          << "diamonds " << before.diamonds << " -> " << s.diamonds << ", unlocked " << before.unlocked << " -> "
          << s.unlocked;
      if (s.unlocked > before.unlocked) {
        EXPECT_GE(s.player, 4) << "the bought character is the one played";
      }
      sawPurchase |= s.unlocked > 0;
      sawTournament |= s.tournament > 0;
      before = s;
    }
    for (auto& run : runs)
      if (run.valid()) run.get();
  }
  std::printf("%ld kill points\n", n);
  EXPECT_TRUE(sawPurchase) << "the run should include a purchase";
  EXPECT_TRUE(sawTournament) << "the run should include a tournament win";
}

}  // namespace
