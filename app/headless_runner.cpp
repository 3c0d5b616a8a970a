#include "app/headless_runner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>

#include "app/app_frame.h"
#include "app/autoplay_bot.h"
#include "app/boot_start.h"
#include "app/data_folder.h"
#include "app/game_setup.h"
#include "app/match_diamonds.h"
#include "app/progress_line.h"
#include "app/replay_input.h"
#include "app/scope_exit.h"
#include "app/sim_summary.h"
#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "framework/boot/game_start_entity.h"
#include "framework/core/frame_define.h"
#include "game/live/live_content.h"
#include "game/match/game_manager.h"
#include "game/progress/character_roster.h"
#include "game/shared/match_info.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"
#include "platform/io/one_thread_synchronization_context.h"
#include "platform/io/timer_service.h"
#include "platform/main_thread_queue.h"
#include "services/ads/ads_manager.h"
#include "services/analytics/analytics_manager.h"

namespace app {

namespace {
constexpr double kFrame = 1.0 / 60.0;
// A match that has not ended after this much game time is stuck: the run stops with an error.
constexpr double kMaxMatchSeconds = 1800.0;

// A temporary data folder that is removed when the run ends.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zeph-sim-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Start-up frames, and wall-clock seconds, after which the sim gives up (a stuck download, a page
// waiting for a press).
constexpr uint64_t kMaxStartupFrames = 60 * 600;
constexpr double kMaxStartupSeconds = 600.0;
// The longest wait for an answer before the start-up's timers are ticked again.
constexpr double kIdleWaitSeconds = 0.005;

// Runs frames of the boot scene until the module has entered the match scene (its first frame is
// the next one). False, logged, when the start-up stopped or the options are unusable. While the
// road waits on the network with nothing to hand over, no frame runs: the loop waits for the next
// answer and ticks the start-up's timers with the time that really passed, so the download runs at
// the network's pace, not the frame rate's. `seconds` is the wall-clock time of the start-up.
bool RunStartup(AppFrame& frame, const SimOptions& options, BootStart& boot, StartupSummary& startup) {
  using Clock = std::chrono::steady_clock;
  engine::Engine& eng = frame.engine();
  BootOptions bo;
  bo.remote = options.remote;
  bo.remoteNode = options.remoteNode;
  bo.offline = options.offline;
  bo.offlineUnlessRemote = true;
  bo.headless = true;
  bo.deviceLanguage = false;
  bo.alignSceneLoadFrames = 6;
  const auto started = Clock::now();
  if (std::string error; !boot.Prepare(eng, bo, error)) {
    engine::Console::Error("zeph sim: " + error);
    return false;
  }
  auto& queue = platform::MainThreadQueue::Instance();
  auto idleSince = Clock::now();
  bool idle = false;
  while (!boot.finished()) {
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    if (eng.time().frameCount() >= kMaxStartupFrames || wall >= kMaxStartupSeconds) {
      engine::Console::Error("zeph sim: the start-up did not end within " + std::to_string(kMaxStartupFrames) +
                             " frames or " + std::to_string(static_cast<int>(kMaxStartupSeconds)) + " seconds");
      return false;
    }
    // Idle: the road waits on a transfer and nothing else is due (no answer, no continuation, no
    // timer before the wait would end).
    const double timerDue = platform::TimerService::Instance().SecondsUntilNext();
    if (framework::GameStartEntity::Instance().waitingForNetwork() && queue.pending() == 0 &&
        platform::OneThreadSynchronizationContext::Instance().pending() == 0 && timerDue > 0) {
      if (!idle) idleSince = Clock::now();
      idle = true;
      queue.WaitForWork(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(std::min(timerDue, kIdleWaitSeconds))));
      const auto now = Clock::now();
      boot.Pump(std::chrono::duration<double>(now - idleSince).count());
      idleSince = now;
      continue;
    }
    idle = false;
    frame.Run(kFrame);
  }
  startup.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const framework::StartupReport& r = boot.report();
  startup.present = true;
  startup.entered = r.entered;
  startup.node = r.node;
  startup.downloaded = r.downloaded;
  startup.refused = r.refused;
  if (!r.entered) {
    engine::Console::Error("zeph sim: the start-up stopped: " + (r.tip.empty() ? std::string("see the log") : r.tip));
    return false;
  }
  return true;
}

// The engine's options for the run: its data folder (made ready) and seed. False, logged, when
// there is no usable data folder.
bool EngineOptionsFor(const SimOptions& options, const std::optional<ScratchDir>& scratch, engine::EngineOptions& eo) {
  eo.dataDir = scratch ? scratch->path() : std::filesystem::path(options.dataDir);
  eo.seed = options.seed;
  if (eo.dataDir.empty()) {
    engine::Console::Error("zeph sim: cannot create a temporary data folder");
    return false;
  }
  if (std::string error; !PrepareDataFolder(eo.dataDir, error)) {
    engine::Console::Error("zeph sim: " + error);
    return false;
  }
  return true;
}

// The match loop: frames of the match scenes from the first one, the bot (or the replay) pressing,
// until the matches asked for are played; each match's result is written into `summary` as the
// results scene takes it. Returns the exit code.
int PlayMatches(AppFrame& frame, const SimOptions& options, SimSummary& summary, std::ostream& out) {
  engine::Engine& eng = frame.engine();
  // The match figures count from the first frame of the match scene.
  const uint64_t startupFrames = eng.time().frameCount();
  // Summed frame by frame as the engine's own clock is, so that a direct start gives the same bits.
  double matchGameSeconds = 0.0;
  AutoplayBot bot(options.skill, options.seed);
  std::optional<ReplayInput> replayInput;
  if (options.replay) replayInput.emplace(*options.replay);
  if (options.record) {
    if (!options.replay) bot.SetRecorder(options.record);
    options.record->screenWidth = eng.screen().width();
    options.record->screenHeight = eng.screen().height();
  }

  ProgressLine progress(options.progress, options.matches);
  MatchDiamonds diamonds(eng.prefs().GetInt(game::PrefsKeys::Diamonds));
  // The balance is read again only after a write to the store.
  uint64_t prefsWritesSeen = eng.prefs().writes();
  int balance = eng.prefs().GetInt(game::PrefsKeys::Diamonds);

  engine::Ref<game::GameManager> manager;
  game::MatchLog lastLog;
  bool lastWasBonus = false;
  bool resultTaken = true;
  double matchStarted = 0.0;
  double matchStartedAt = 0.0;  // matchGameSeconds when the match began
  int exitCode = 0;
  int matchTournament = 1, matchRound = 0, bonusStartDiamonds = 0;
  // A run ends when the next match would begin, so that the last result has been taken by the
  // results scene (and a bonus round it opened has been played): a later run on the same data
  // folder continues exactly there.
  for (;;) {
    if (options.frames && eng.time().frameCount() - startupFrames >= options.frames) {
      summary.stoppedEarly = true;
      break;
    }
    const uint64_t frameNumber = eng.time().frameCount() - startupFrames;
    if (options.record) options.record->BeginFrame(frameNumber);
    if (std::string error; replayInput && !replayInput->Tick(eng, frameNumber, error)) {
      progress.Clear();
      engine::Console::Error("zeph sim: the replay went its own way: " + error);
      exitCode = 3;
      break;
    }
    if (!replayInput) bot.Tick(eng);
    frame.Run(kFrame);
    matchGameSeconds += eng.time().deltaTimeExact();
    if (options.record) options.record->Trace(eng);
    if (const uint64_t writes = eng.prefs().writes(); writes != prefsWritesSeen) {
      prefsWritesSeen = writes;
      balance = eng.prefs().GetInt(game::PrefsKeys::Diamonds);
    }
    diamonds.Watch(balance, lastWasBonus);

    auto* gm = eng.scene().FindObjectOfType<game::GameManager>();
    if (gm && gm != manager.get()) {
      if (lastWasBonus) {
        const int bonus = eng.prefs().GetInt(game::PrefsKeys::Diamonds) - bonusStartDiamonds;
        summary.bonusDiamonds += bonus;
        if (!summary.matches.empty()) summary.matches.back().bonusDiamonds += bonus;
      }
      if (!gm->bonus && summary.matches.size() >= options.matches) break;
      if (gm->bonus) {
        ++summary.bonusRounds;
        bonusStartDiamonds = eng.prefs().GetInt(game::PrefsKeys::Diamonds);
      } else {
        matchTournament = eng.prefs().GetInt(game::PrefsKeys::Tournament) + 1;
        matchRound = eng.prefs().GetInt(game::PrefsKeys::TournamentMatchNumber);
      }
      manager = gm;
      lastWasBonus = gm->bonus;
      resultTaken = false;
      matchStarted = eng.time().time();
      matchStartedAt = matchGameSeconds;
    }
    if (manager) lastLog = manager->log();
    // A decided match leaves its result for the results scene (the match scene is already gone
    // by the end of that frame): take it once.
    if (!resultTaken && !lastWasBonus) {
      if (auto* info = eng.scene().FindObjectOfType<game::MatchInfo>()) {
        resultTaken = true;
        MatchResult r{info->won, info->scoreText, lastLog, eng.prefs().GetInt(game::PrefsKeys::Diamonds)};
        r.tournament = matchTournament;
        r.round = matchRound;
        // From the match clock, so that a booted and a direct start give the same figure.
        r.seconds = matchGameSeconds - matchStartedAt;
        diamonds.TakeMatch(r.diamondsEarned, r.diamondsSpent);
        progress.Clear();
        if (!options.json) out << SimSummary::MatchLine(summary.matches.size(), r) << "\n" << std::flush;
        summary.matches.push_back(r);
        progress.Update(summary.matches.size(), matchGameSeconds);
      }
    }
    if (eng.time().time() - matchStarted > kMaxMatchSeconds) {
      progress.Clear();
      engine::Console::Error("zeph sim: a match did not end within " + std::to_string(kMaxMatchSeconds) +
                             " game seconds; stopping");
      exitCode = 2;
      break;
    }
  }
  progress.Clear();
  summary.frames = eng.time().frameCount() - startupFrames;
  summary.gameSeconds = matchGameSeconds;
  if (options.record) {
    for (const MatchResult& m : summary.matches) options.record->scores.push_back(m.score);
    options.record->TakeKeys(eng.prefs());
  }
  return exitCode;
}

// What the run leaves in the store and the services, once its matches are played.
void TakeTotals(engine::Engine& eng, SimSummary& summary) {
  summary.interstitialsShown = services::AdsManager::Inst().interstitialsShown();
  summary.interstitialsFailed = services::AdsManager::Inst().interstitialsFailed();
  summary.analyticsEvents = services::AnalyticsManager::Inst().eventsSent();
  summary.diamonds = eng.prefs().GetInt(game::PrefsKeys::Diamonds);
  summary.tournaments = eng.prefs().GetInt(game::PrefsKeys::Tournament);
  summary.charactersUnlocked = game::CharacterRoster::Unlocked(eng.assets(), eng.prefs());
  summary.charactersForSale =
      static_cast<int>(game::CharacterRoster::Indexes(eng.assets()).size()) - game::CharacterRoster::kFreeCharacters;
  summary.player = eng.prefs().GetInt(game::PrefsKeys::Player);
}

// The versions of the stored record (none when the run played the packaged content) and the tuning
// the last scene was built with.
ContentSummary DescribeContent(const SimOptions& options, const std::filesystem::path& dataDir) {
  ContentSummary c;
  c.source = !options.contentSource.empty() ? options.contentSource
             : options.remote.empty()       ? std::string("built-in")
                                            : "remote " + options.remote;
  std::ifstream in(dataDir / framework::FrameDefine::GAME_VERSION_NAME, std::ios::binary);
  const nlohmann::json record = nlohmann::json::parse(in, nullptr, false);
  auto text = [&](const char* key) {
    const auto it = record.is_object() ? record.find(key) : record.end();
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  c.codeVersion = text("CodeVersion");
  c.databaseVersion = text("DBVersion");
  c.resourceVersion = text("ResVersion");
  game::LiveContent& live = game::LiveContent::Inst();
  const game::Tuning& tuning = live.Current();
  c.tuningKeys = live.appliedKeys();
  for (const auto& p : live.refusedKeys()) c.tuningRefused.push_back(p.Text());
  for (const std::string& key : game::TuningSchema::Differences(tuning, game::Tuning{}))
    c.tuningChanged[key] = game::TuningSchema::Value(tuning, key);
  return c;
}

}  // namespace

int RunHeadless(const SimOptions& options, std::ostream& out) {
  SimSummary summary;
  const int exitCode = PlayHeadless(options, summary, out);
  if (exitCode != 0 && summary.frames == 0) return exitCode;  // the start-up failed
  if (options.json)
    summary.WriteJson(out);
  else
    summary.WriteText(out);
  return exitCode;
}

int PlayHeadless(const SimOptions& options, SimSummary& summary, std::ostream& out) {
  // Set-up: a data folder (only a run without one makes one of its own: a killed run cannot
  // remove it), the engine, the scenes and the services; each step's undo is held beside it.
  std::optional<ScratchDir> scratch;
  if (options.dataDir.empty()) scratch.emplace();
  engine::EngineOptions eo;
  if (!EngineOptionsFor(options, scratch, eo)) return 1;
  // The game's own log lines would drown the summary; errors still reach stderr.
  engine::Console::SetQuiet(true);
  ScopeExit loud([] { engine::Console::SetQuiet(false); });
  engine::Engine eng(eo);
  // A run whose progress cannot be kept would report what it did not keep.
  if (!eng.prefs().persistent()) {
    engine::Console::Error("zeph sim: progress cannot be kept; stopping");
    return 1;
  }
  RegisterScenes(eng);
  if (std::string error; !StartServices(eng, true, error)) {
    engine::Console::Error(error);
    return 2;
  }
  ScopeExit stopServices([] {
    StopServices();
    BootStart::ResetProcessState();
  });
  summary.seed = options.seed;
  summary.skill = options.skill;
  summary.deterministic = options.deterministic;
  BootStart boot;
  AppFrame frame(eng, options.direct ? nullptr : &boot);
  if (options.direct)
    eng.LoadSceneNow(game::SceneNames::Game);
  else if (!RunStartup(frame, options, boot, summary.startup))
    return 2;

  // The loop.
  const auto start = std::chrono::steady_clock::now();
  int exitCode = PlayMatches(frame, options, summary, out);
  summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  TakeTotals(eng, summary);
  summary.content = DescribeContent(options, eo.dataDir);

  boot.Quit();
  stopServices.Run();
  if (const std::string lost = eng.prefs().error(); !lost.empty()) {
    engine::Console::Error("zeph sim: the progress above was not all kept: " + lost);
    exitCode = 1;
  }
  return exitCode;
}

}  // namespace app
