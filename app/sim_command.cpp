/*
 * Carries out the command in one of three ways: a replay checked against its recording, a single
 * run in this process, or several runs in child processes. RunSim first starts the content servers
 * and settles the options, then gathers a RunResult from each run; the children send theirs back
 * as JSON through temporary files. The text is written once the runs are over, and the summaries
 * then feed the JSON document, the HTML report and the CSV file. The highest exit code met on the
 * way is returned.
 */
#include "app/sim_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "app/content_server.h"
#include "app/progress_line.h"
#include "app/replay.h"
#include "app/sim_comparison.h"
#include "app/sim_report.h"
#include "app/sim_summary.h"
#include "engine/core/console.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

struct RunResult {
  int exitCode = 0;
  std::string text;  // the readable output of the run (text mode)
  Json summary;      // null when the run stopped before playing
};

RunResult RunOne(const SimOptions& options, std::ostream& lines) {
  RunResult result;
  SimSummary summary;
  result.exitCode = PlayHeadless(options, summary, lines);
  // A run that failed after playing some frames goes on and keeps its summary, so its figures are
  // still reported beside the exit code.
  if (result.exitCode != 0 && summary.frames == 0) return result;  // the start-up failed
  result.summary = summary.ToJson();
  if (!options.json) {
    std::ostringstream text;
    summary.WriteText(text);
    result.text = text.str();
  }
  return result;
}

// When contents are compared the same skill is played twice, so the skill alone would not tell
// which run an error belongs to.
std::string RunName(const SimOptions& options, bool withContent) {
  std::ostringstream name;
  name << "the run with skill " << options.skill;
  if (withContent) name << " (" << (options.contentSource.empty() ? "built-in" : options.contentSource) << ")";
  return name.str();
}

// Each run in a process of its own, side by side: the runs share no process state and give the
// same figures as one run of that skill alone.
std::vector<RunResult> RunSideBySide(const std::vector<SimOptions>& jobs, bool comparing) {
  struct Child {
    pid_t pid = -1;
    std::FILE* file = nullptr;
  };
  std::vector<Child> children(jobs.size());
  std::vector<RunResult> results(jobs.size());
  // The jobs differ in skill and content but share the match count, so the first one's stands for
  // all: 3 matches in 4 jobs make a total of 12.
  const uint64_t matches = jobs.empty() ? 0 : jobs.front().matches;
  ProgressLine progress(!jobs.empty() && jobs.front().progress, matches * jobs.size());
  // Text still buffered at the fork would be copied into each child and could be written a second
  // time from there.
  std::cout.flush();
  std::cerr.flush();
  for (size_t i = 0; i < children.size(); ++i) {
    // Opened before the fork, so that parent and child hold the same open file and no name has to
    // be passed on.
    children[i].file = std::tmpfile();
    if (!children[i].file) continue;
    const pid_t pid = fork();
    if (pid == 0) {
      SimOptions options = jobs[i];
      // The parent draws one line for all the runs; children drawing their own would overwrite it.
      options.progress = false;
      std::ostringstream lines;
      RunResult r = RunOne(options, lines);
      const Json message = {{"exit_code", r.exitCode}, {"text", lines.str() + r.text}, {"summary", r.summary}};
      const std::string bytes = message.dump();
      std::fwrite(bytes.data(), 1, bytes.size(), children[i].file);
      std::fflush(children[i].file);
      // Leaves without running the exit handlers and static destructors copied from the parent.
      // The status is 0 even for a failed run: the run's own code travels in the message, and
      // another status means that the process itself broke down.
      _exit(0);
    }
    children[i].pid = pid;
  }
  uint64_t done = 0;
  double gameSeconds = 0.0;
  // Children are taken in the order they end. The process id leads back to the job's slot, so the
  // results keep the order of the jobs.
  for (size_t finished = 0; finished < children.size(); ++finished) {
    int status = 0;
    const pid_t pid = wait(&status);
    size_t i = 0;
    while (i < children.size() && children[i].pid != pid) ++i;
    if (i == children.size()) break;
    RunResult& r = results[i];
    // Stands unless a readable message from the child replaces it.
    r.exitCode = 2;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      // The file position is shared with the child, whose writes left it at the end.
      std::rewind(children[i].file);
      std::string bytes;
      char buffer[65536];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, children[i].file)) > 0;) bytes.append(buffer, n);
      const Json message = Json::parse(bytes, nullptr, false);
      if (!message.is_discarded()) {
        r.exitCode = message.value("exit_code", 2);
        r.text = message.value("text", "");
        r.summary = message["summary"];
        // The summary is null when the child's start-up failed, and then adds no play time.
        if (r.summary.is_object()) gameSeconds += r.summary.value("game_seconds", 0.0);
      }
    } else {
      progress.Clear();
      engine::Console::Error("zeph sim: " + RunName(jobs[i], comparing) + " stopped" +
                             (WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : ""));
    }
    // A run that stopped early counts in full as well, since none of its matches is still to come.
    done += matches;
    progress.Update(done, gameSeconds);
  }
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i].file) std::fclose(children[i].file);
    if (children[i].pid < 0) {
      results[i].exitCode = 2;
      engine::Console::Error("zeph sim: cannot start " + RunName(jobs[i], comparing));
    }
  }
  return results;
}

// Plays a replay file and checks it against its recording: exit code 3 at the first difference.
RunResult RunReplay(const SimCommand& command, std::ostream& out) {
  RunResult result;
  Replay recorded, replayed;
  if (std::string error; !recorded.Load(command.replay, error)) {
    engine::Console::Error("zeph sim: " + error);
    result.exitCode = 1;
    return result;
  }
  // The recording's settings replace those of the command line, because its presses only fit the
  // play they were made in. Options that the recording lacks, such as the output format, stay as
  // given.
  SimOptions options = command.run;
  options.seed = recorded.seed;
  options.skill = recorded.skill;
  options.matches = recorded.matches;
  options.frames = recorded.frames;
  options.direct = recorded.direct;
  options.replay = &recorded;
  // The replayed run is itself recorded, which gives FirstDifference a second Replay to compare.
  options.record = &replayed;
  result = RunOne(options, out);
  out << result.text;
  // A run that failed is not compared; its own exit code is returned instead of 3.
  if (result.exitCode != 0) return result;
  if (const std::string difference = recorded.FirstDifference(replayed); !difference.empty()) {
    engine::Console::Error("zeph sim: the replay differs from " + command.replay + ": " + difference);
    result.exitCode = 3;
  } else {
    // Goes to stderr, so that stdout holds nothing but the summary.
    std::cerr << "zeph sim: the replay matches " << command.replay << " (" << recorded.trace.size() << " frames, "
              << recorded.scores.size() << " matches)\n";
  }
  return result;
}

RunResult RunRecorded(const SimCommand& command, std::ostream& out) {
  SimOptions options = command.run;
  options.skill = command.skills.front();
  Replay recording;
  recording.seed = options.seed;
  recording.skill = options.skill;
  recording.matches = options.matches;
  recording.frames = options.frames;
  recording.direct = options.direct;
  if (!command.record.empty()) options.record = &recording;
  RunResult result = RunOne(options, out);
  out << result.text;
  // The recording is saved even when the run failed, and a failed save raises the exit code to 1
  // without hiding a higher one.
  if (std::string error; !command.record.empty() && !recording.Save(command.record, error)) {
    engine::Console::Error("zeph sim: " + error);
    result.exitCode = std::max(result.exitCode, 1);
  }
  return result;
}

// Text without one of these prefixes is taken as a folder.
bool IsHostBase(const std::string& text) { return text.starts_with("http://") || text.starts_with("https://"); }

// The runs of one content as the JSON shows them: one skill's summary, or all skills side by side.
Json Shape(const SimCommand& command, const std::vector<Json>& runs) {
  if (command.skills.size() == 1) return runs.empty() ? Json() : runs.front();
  Json all;
  all["seed"] = command.run.seed;
  all["matches"] = command.run.matches;
  all["skills"] = command.skills;
  all["by_skill"] = runs;
  return all;
}

}  // namespace

int RunSim(const SimCommand& given, std::ostream& out) {
  SimCommand command = given;
  // The servers live until every run has ended.
  ContentServer candidateServer, baselineServer;
  if (std::string error; !command.content.empty()) {
    if (!candidateServer.Start(command.content, error)) {
      engine::Console::Error("zeph sim: --content " + error);
      return 1;
    }
    command.run.remote = candidateServer.base();
    command.run.contentSource = "folder " + command.content;
    // Only a default: a node given on the command line is kept.
    if (command.run.remoteNode.empty()) command.run.remoteNode = "internal";
  }
  std::optional<SimOptions> baseline;
  if (std::string error; !command.baseline.empty()) {
    // Copied after the content settings were applied, so the baseline shares the node and the
    // limits of play; the remote and its label are replaced in both branches below.
    SimOptions b = command.run;
    b.offline = false;
    b.direct = false;
    if (IsHostBase(command.baseline)) {
      b.remote = command.baseline;
      b.contentSource = "remote " + command.baseline;
    } else if (!baselineServer.Start(command.baseline, error)) {
      engine::Console::Error("zeph sim: --baseline " + error);
      return 1;
    } else {
      b.remote = baselineServer.base();
      b.contentSource = "folder " + command.baseline;
    }
    if (b.remoteNode.empty()) b.remoteNode = "internal";
    baseline = b;
  }

  std::vector<RunResult> results, baselineResults;
  // A replay takes precedence: the skills and the baseline then start no runs of their own.
  if (!command.replay.empty()) {
    results.push_back(RunReplay(command, out));
  } else if (command.skills.size() == 1 && !baseline) {
    results.push_back(RunRecorded(command, out));
  } else {
    std::vector<SimOptions> jobs;
    // The runs under test come first and the baseline's after them, each in the order of the
    // skills. Skills 0.5 and 0.7 with a baseline give four jobs: 0 and 1 are the tested content, 2
    // and 3 the baseline, and the split below falls at n = 2.
    for (const SimOptions* content : {&command.run, baseline ? &*baseline : nullptr}) {
      if (!content) continue;
      for (double skill : command.skills) {
        jobs.push_back(*content);
        jobs.back().skill = skill;
      }
    }
    std::vector<RunResult> all = RunSideBySide(jobs, baseline.has_value());
    const size_t n = command.skills.size();
    results.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    baselineResults.assign(all.begin() + static_cast<std::ptrdiff_t>(n), all.end());
    for (size_t i = 0; i < results.size(); ++i) out << (i ? "\n" : "") << results[i].text;
    if (!baselineResults.empty() && !command.run.json) out << "\nBaseline (" << baseline->contentSource << "):\n";
    for (size_t i = 0; i < baselineResults.size(); ++i) out << (i ? "\n" : "") << baselineResults[i].text;
  }
  int exitCode = 0;
  std::vector<Json> runs, baselineRuns;
  for (const RunResult& r : results) {
    // The highest code wins: runs ending with 0, 2 and 0 make the command end with 2.
    exitCode = std::max(exitCode, r.exitCode);
    if (r.summary.is_object()) runs.push_back(r.summary);
  }
  for (const RunResult& r : baselineResults) {
    exitCode = std::max(exitCode, r.exitCode);
    if (r.summary.is_object()) baselineRuns.push_back(r.summary);
  }
  // With no summary at all, no document is written, and the exit code alone tells of the failure.
  if (command.run.json && !runs.empty()) {
    Json doc = Shape(command, runs);
    if (baseline) {
      doc["baseline"] = Shape(command, baselineRuns);
      doc["differences"] = SimComparison::Differences(runs, baselineRuns);
    }
    out << doc.dump() << "\n";
  }
  std::string error;
  if (!command.report.empty() && !SimReport::WriteHtml(runs, baselineRuns, command.report, error)) {
    engine::Console::Error("zeph sim: " + error);
    exitCode = std::max(exitCode, 1);
  }
  // One CSV file takes both groups, the baseline's rows after the others.
  std::vector<Json> rows = runs;
  rows.insert(rows.end(), baselineRuns.begin(), baselineRuns.end());
  if (!command.csv.empty() && !SimReport::WriteCsv(rows, command.csv, error)) {
    engine::Console::Error("zeph sim: " + error);
    exitCode = std::max(exitCode, 1);
  }
  return exitCode;
}

}  // namespace app
