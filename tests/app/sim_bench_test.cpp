// The headless sim as a designer's bench: per-match figures that add up, runs that compare byte for
// byte, one run per skill, and the report and CSV written from them.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>

#include "app/sim_command.h"
#include "app/sim_report.h"

namespace {

using Json = nlohmann::ordered_json;

// A non-zero exit is recorded without ending the call, so the test goes on with whatever the run
// printed.
std::string Sim(app::SimCommand command) {
  std::ostringstream out;
  EXPECT_EQ(app::RunSim(command, out), 0);
  return out.str();
}

// The JSON switch makes the whole output parse as one document, and the deterministic switch keeps
// the wall clock out of it, without which two equal runs would differ.
app::SimCommand Command(std::vector<double> skills, uint64_t matches) {
  app::SimCommand c;
  c.run.json = true;
  c.run.deterministic = true;
  c.run.progress = false;
  c.run.matches = matches;
  c.run.seed = 4;
  c.skills = std::move(skills);
  return c;
}

TEST(SimBench, PerMatchFiguresAddUpToTheTotalsAndRunsCompareByteForByte) {
  const std::string first = Sim(Command({0.8}, 7));
  EXPECT_EQ(first, Sim(Command({0.8}, 7)));
  const Json j = Json::parse(first);
  EXPECT_FALSE(j.contains("wall_seconds"));
  ASSERT_EQ(j["per_match"].size(), 7u);
  int won = 0, points = 0, balance = 0, bonus = 0;
  for (const Json& m : j["per_match"]) {
    int endings = 0;
    for (const auto& [name, n] : m["point_endings"].items()) endings += n.get<int>();
    EXPECT_EQ(endings, m["points"].get<int>()) << m.dump();
    EXPECT_EQ(m["rallies"].size(), m["points"].get<size_t>());
    EXPECT_GT(m["seconds"].get<double>(), 0.0);
    won += m["won"].get<bool>();
    points += m["points"].get<int>();
    // A match's own bonus is not yet in its "diamonds" figure but is in the next match's. With 10
    // earned, 5 bonus and none spent, the balance is 15 while "diamonds" reads 10, so the check
    // below adds the 5 back.
    balance += m["diamonds_earned"].get<int>() + m["bonus_diamonds"].get<int>() - m["diamonds_spent"].get<int>();
    bonus += m["bonus_diamonds"].get<int>();
    EXPECT_EQ(balance, m["diamonds"].get<int>() + m["bonus_diamonds"].get<int>()) << "after " << m.dump();
  }
  EXPECT_EQ(won, j["won"].get<int>());
  EXPECT_EQ(balance, j["diamonds"].get<int>());
  EXPECT_EQ(bonus, j["bonus_diamonds"].get<int>());
  EXPECT_EQ(j["per_match"][0]["round"], "quarter-final");
}

TEST(SimBench, ASkillListPlaysEachSkillAsItsOwnRunWouldFromTheSameSeed) {
  const Json all = Json::parse(Sim(Command({0.2, 0.9}, 3)));
  ASSERT_EQ(all["by_skill"].size(), 2u);
  EXPECT_EQ(all["by_skill"][0]["skill"], 0.2);
  // The second skill is the telling one: progress or random state left over from the 0.2 run would
  // make it differ from a run of 0.9 alone.
  EXPECT_EQ(all["by_skill"][1], Json::parse(Sim(Command({0.9}, 3))));
}

TEST(SimBench, ReportStandsAloneAndTheCsvHasOneRowPerMatch) {
  const Json all = Json::parse(Sim(Command({0.3, 0.7}, 3)));
  std::vector<Json> runs(all["by_skill"].begin(), all["by_skill"].end());
  const std::string html = app::SimReport::Html(runs);
  // With no script, link or source attribute the page has nothing to load from elsewhere.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("href="), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  for (const char* part : {"Win rate by tournament round", "Rally length", "How points end", "Diamonds earned per hour",
                           "Match length", "skill 0.3", "skill 0.7"})
    EXPECT_NE(html.find(part), std::string::npos) << part;

  const std::string csv = app::SimReport::Csv(runs);
  std::istringstream lines(csv);
  std::string header, row;
  std::getline(lines, header);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(header.rfind("skill,seed,match,tournament,round,won,score,", 0), 0u) << header;
  int rows = 0;
  while (std::getline(lines, row)) {
    ++rows;
    // Equal comma counts mean equal column counts, which holds as long as no field contains a
    // comma itself.
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), std::count(header.begin(), header.end(), ',')) << row;
  }
  // Two skills of three matches each give 6 rows, the header having been read before the loop.
  EXPECT_EQ(rows, 6);
}

TEST(SimBench, AReportThatCannotBeWrittenIsAnError) {
  app::SimCommand c = Command({0.5}, 1);
  c.report = "/nonexistent-folder/r.html";
  std::ostringstream out;
  EXPECT_EQ(app::RunSim(c, out), 1);
}

}  // namespace
