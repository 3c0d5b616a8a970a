#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "app/data_folder.h"
#include "app/headless_runner.h"
#include "app/update_command.h"
#include "app/window/play_options.h"

namespace app {

namespace {
bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}
}  // namespace

int RunCommandLine(int argc, char** argv, const WindowRunner& runWindow) {
  CLI::App cli{"Zeph Tennis: a one-finger portrait tennis game.\n"
               "Run with no command to play in a window (or, without a display, a short headless demo)."};
  cli.set_version_flag("--version", std::string("zeph ") + ZEPH_VERSION);
  cli.require_subcommand(0, 1);

  SimOptions sim;
  auto* simCmd = cli.add_subcommand("sim", "Play matches headless (deterministic for a seed)");
  simCmd->add_option("--seed", sim.seed, "Seed of the shared random generator")->capture_default_str();
  simCmd->add_option("--data-dir", sim.dataDir, "Data folder (default: a fresh temporary folder)");
  simCmd->add_option("--frames", sim.frames, "Stop after this many frames (0: no limit)")->capture_default_str();
  simCmd->add_option("--matches", sim.matches, "Matches to play")->capture_default_str()->check(CLI::Range(1, 1000000));
  simCmd->add_option("--skill", sim.skill, "Skill of the autoplay bot, 0 to 1")->capture_default_str()->check(CLI::Range(0.0, 1.0));
  simCmd->add_flag("--json", sim.json, "Print one JSON object instead of the readable summary");
  simCmd->add_option("--remote", sim.remote, "Host base address of both resource nodes (default: offline)");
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

  CLI11_PARSE(cli, argc, argv);
  if (updateCmd->parsed()) return RunUpdate(update, std::cout, std::cerr);

  const bool wantWindow = playCmd->parsed() || (!simCmd->parsed() && HaveDisplay());
  if (wantWindow) {
    if (!runWindow) {
      std::cerr << "zeph: this build has no window front end; try `zeph sim`\n";
      return 1;
    }
    if (play.dataDir.empty() && play.screenshot.empty()) play.dataDir = DefaultDataFolder().string();
    return runWindow(play);
  }
  return RunHeadless(sim, std::cout);
}

}  // namespace app
