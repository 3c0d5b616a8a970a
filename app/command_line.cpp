/*
 * Defines the options of the sim, play and update commands, checks combinations the parser cannot
 * express, and hands over to the matching runner. CLI11 writes straight into the option
 * structures, which the runners then receive. Without a command, the presence of a display decides
 * between the window and a headless demo. The checks here return 2 for wrong usage and 1 when a
 * display or the window front end is lacking; otherwise the runner's result is the exit code.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "app/console_policy.h"
#include "app/data_folder.h"
#include "app/headless_runner.h"
#include "app/option_checks.h"
#include "app/sim_command.h"
#include "app/update_command.h"
#include "app/window/play_options.h"

namespace app {

namespace {
// Looks at the environment only and opens no connection. A variable that is set but empty counts
// as no display.
bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// The first word when it is neither an option nor one of the commands, else empty.
std::string UnknownCommand(int argc, char** argv, const CLI::App& cli) {
  // A leading option such as --verbose ends the check here and leaves the rest of the line to the
  // parser.
  if (argc < 2 || argv[1][0] == '-') return {};
  // The empty filter makes CLI11 list every registered command; the overload without arguments
  // would list the parsed ones, and there are none yet.
  for (const CLI::App* sub : cli.get_subcommands({}))
    if (sub->get_name() == argv[1]) return {};
  return argv[1];
}
}  // namespace

int RunCommandLine(int argc, char** argv, const WindowRunner& runWindow) {
  CLI::App cli{"Zeph Tennis: a one-finger portrait tennis game.\n"
               "Run with no command to play in a window (or, without a display, a short headless demo)."};
  cli.set_version_flag("--version", std::string("zeph ") + ZEPH_VERSION);
  // Zero commands is allowed, which is what lets plain `zeph` through to the choice between window
  // and demo below.
  cli.require_subcommand(0, 1);
  // Given before or after the command.
  cli.fallthrough();
  bool verbose = false;
  cli.add_flag("--verbose", verbose, "Show every log line on stderr, not only warnings and errors");

  SimCommand simCommand;
  // A reference into simCommand, so the options bound to `sim` arrive in the same object that
  // RunSim gets.
  SimOptions& sim = simCommand.run;
  std::string skills = "0.7";
  auto* simCmd = cli.add_subcommand("sim", "Play matches headless (deterministic for a seed)");
  simCmd->add_option("--seed", sim.seed, "Seed of the shared random generator")->capture_default_str()->check(WholeNumber());
  simCmd->add_option("--data-dir", sim.dataDir, "Data folder (default: a fresh temporary folder)");
  simCmd->add_option("--frames", sim.frames, "Stop after this many frames (0: no limit)")->capture_default_str()->check(WholeNumber());
  simCmd->add_option("--matches", sim.matches, "Matches to play")->capture_default_str()->check(WholeNumber(1, 1000000));
  simCmd->add_option("--skill", skills, "Skill of the autoplay bot, 0 to 1; a list (0.2,0.5,0.8) plays one run per skill")
      ->capture_default_str()
      ->check(FractionList());
  simCmd->add_flag("--json", sim.json, "Print one JSON object instead of the readable summary");
  simCmd->add_flag("--deterministic", sim.deterministic, "Leave the wall-clock figures out, so that runs compare byte for byte");
  simCmd->add_option("--report", simCommand.report, "Write an HTML report of the runs to this file");
  simCmd->add_option("--csv", simCommand.csv, "Write one row per match to this CSV file");
  // The pointer is kept so that --replay and --baseline can name this option as one they exclude.
  auto* record = simCmd->add_option("--record", simCommand.record, "Write a replay of the run (seed, settings, every press) to this file");
  simCmd->add_option("--replay", simCommand.replay, "Play a replay file instead of the bot and check it gives the recorded run")
      ->check(CLI::ExistingFile)
      ->excludes(record)
      ->excludes("--seed")
      ->excludes("--skill")
      ->excludes("--matches")
      ->excludes("--frames");
  auto* remote = simCmd->add_option("--remote", sim.remote, "Host base address of both resource nodes (default: offline)");
  simCmd->add_option("--content", simCommand.content,
                     "Play an unpublished content folder as a player would after publishing it")
      ->check(CLI::ExistingDirectory)
      ->excludes(remote);
  simCmd->add_option("--baseline", simCommand.baseline,
                     "Also play the same seeds and skills with this content folder or published host base, side by side")
      ->excludes("--replay")
      ->excludes(record)
      ->excludes("--data-dir");
  simCmd->add_option("--remote-node", sim.remoteNode, "Answer to the node choice: internal or oversea")
      ->check(CLI::IsMember({"internal", "oversea"}));
  simCmd->add_flag("--offline", sim.offline, "Start without network, with the stored and packaged content");
  simCmd->add_flag("--direct", sim.direct, "Start straight in the match scene, without the start-up");

  window::WindowOptions play;
  auto* playCmd = cli.add_subcommand("play", "Play in a window");
  window::AddPlayOptions(*playCmd, play);

  UpdateOptions update;
  auto* updateCmd = cli.add_subcommand("update", "Run the resource update headless against a remote root");
  AddUpdateOptions(*updateCmd, update);

  // Runs before the parser, so a mistyped first word gets this message, which lists the commands,
  // instead of a parser error.
  if (const std::string unknown = UnknownCommand(argc, argv, cli); !unknown.empty()) {
    std::cerr << "zeph: there is no command '" << unknown << "'; the commands are play, sim and update (zeph --help)\n";
    return 2;
  }
  // On a parse error, and also for --help and --version, this macro prints and returns from the
  // function, so nothing below runs.
  CLI11_PARSE(cli, argc, argv);
  // Created after parsing, when `verbose` has its final value, and kept until the function
  // returns, so it covers whichever runner is called.
  const ConsolePolicy console(verbose);
  // Handled before the display checks because an update opens no window.
  if (updateCmd->parsed()) return RunUpdate(update, std::cout, std::cerr);
  if (playCmd->parsed() && !HaveDisplay() && play.screenshot.empty()) {
    std::cerr << "zeph play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); to play on a virtual one, run "
                 "`xvfb-run -a zeph play`\n";
    return 1;
  }
  // The hidden window of a screenshot without a display: SDL's offscreen driver, without first
  // trying (and complaining about) the display servers that are not there.
  if (playCmd->parsed() && !HaveDisplay()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // The text was kept whole until now: "0.2,0.5,0.8" becomes three skills, while the default "0.7"
  // becomes one. The two size checks below need this count, so they cannot be declared as parser
  // exclusions.
  simCommand.skills = ParseFractionList(skills);
  if (simCommand.skills.size() > 1 && !simCommand.record.empty()) {
    std::cerr << "zeph sim: --record takes one skill\n";
    return 2;
  }
  if (!simCommand.content.empty() && (sim.offline || sim.direct)) {
    std::cerr << "zeph sim: --content plays through the start-up; leave out --offline and --direct\n";
    return 2;
  }
  if (simCommand.skills.size() > 1 && !sim.dataDir.empty()) {
    std::cerr << "zeph sim: --data-dir takes one skill (each run needs a fresh data folder); leave it out to play "
                 "several skills\n";
    return 2;
  }

  // An explicit play always wants the window and an explicit sim never does; with neither, the
  // display decides. The update command has already returned.
  const bool wantWindow = playCmd->parsed() || (!simCmd->parsed() && HaveDisplay());
  if (wantWindow) {
    // An empty std::function would throw when called, so a build without a window runner stops
    // here with a message.
    if (!runWindow) {
      std::cerr << "zeph: this build has no window front end; try `zeph sim`\n";
      return 1;
    }
    // A screenshot or a replay starts from nothing stored, as the run it shows did.
    if (play.dataDir.empty() && play.screenshot.empty() && play.replay.empty()) play.dataDir = DefaultDataFolder().string();
    return runWindow(play);
  }
  // Only the demo started without a command prints this note, and it goes to stderr so that stdout
  // carries just the run's output.
  if (!simCmd->parsed())
    std::cerr << "zeph: no display, so this is the headless demo (`zeph sim --matches " << sim.matches
              << "`); `zeph play` needs a display, for example `xvfb-run -a zeph play`\n";
  // Reached by sim and by the demo; the demo runs on the default options, as no sim option was
  // parsed.
  return RunSim(simCommand, std::cout);
}

}  // namespace app
