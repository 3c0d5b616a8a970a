/*
 * Builds the HTML page and the CSV file from run objects in JSON, reading the keys that
 * SimSummary::ToJson and MatchJson write. Html appends the baselines, relabelled, to a copy of the
 * runs and hands that joined list to one helper per chart or table. Each helper returns a finished
 * fragment of markup, so the helpers share nothing but the constants below and can be reordered
 * freely. Most numbers are recounted from the matches of each run, which Matches fetches; a
 * missing key falls back to a default instead of stopping the page. The Write methods build the
 * whole text first and pass it to WriteFile.
 */
#include "app/sim_report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "app/sim_comparison.h"
#include "app/svg_bar_chart.h"

namespace app {

namespace {

using Json = SimReport::Json;

// These must equal the strings SimSummary::RoundName returns for rounds 0 to 2, because
// WinRateChart finds a match's bar by comparing text.
const std::vector<std::string> kRounds = {"quarter-final", "semi-final", "final"};
// The keys of "point_endings", spelled as SimSummary::PointEndingName returns them. They select
// the counts for EndingChart and give the CSV its ending columns, so changing the order here also
// moves those columns.
const std::vector<std::string> kEndings = {"out_of_reach", "kill_ball",       "fire_ball",   "player_late",
                                           "net",          "out",             "opponent_winner", "opponent_net"};
// Pairs with kEndings by position: an ending added or moved there needs the same change here, or
// bars get the wrong caption.
const std::vector<std::string> kEndingLabels = {"out of reach", "kill ball",       "ball on fire", "player late",
                                                "into the net", "out",             "opp. winner", "opp. net"};
constexpr int kRallyBin = 4;       // hits per bar of the rally histogram
constexpr int kRallyBins = 10;     // the last bar counts every longer rally
constexpr double kLengthBin = 15;  // game seconds per bar of the match-length histogram
constexpr int kLengthBins = 10;

// A "label" string wins over the skill number. Html sets one on each baseline, which is how its
// series gets a different name from the run with the same skill.
std::string SkillName(const Json& run) {
  if (const auto label = run.find("label"); label != run.end() && label->is_string()) return label->get<std::string>();
  std::ostringstream s;
  s << "skill " << run.value("skill", 0.0);
  return s.str();
}

// The value below which `share` of the sorted values lie (nearest rank); 0 for none.
double Percentile(std::vector<double> values, double share) {
  // Has to come first: with no values, size() - 1 below would wrap round to a huge index.
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  // The rank counts from 1 and the index from 0. For ten values a share of 0.5 gives rank 5 and
  // index 4, and 0.9 gives rank 9 and index 8. A share of 0 gives rank 0, which is kept at index
  // 0.
  const size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// Declared ahead because SummaryTable uses both before their definitions.
std::vector<double> Rallies(const Json& run);
std::vector<double> MatchSeconds(const Json& run);

// Returns a reference into `run`, so the run must outlive it. The static empty array lets a run
// without matches be looped over like any other, with no copy made and no reference to a dead
// temporary.
const Json& Matches(const Json& run) {
  static const Json none = Json::array();
  auto it = run.find("per_match");
  return it != run.end() && it->is_array() ? *it : none;
}

// Percentage of the whole: 3 of 4 gives 75. An empty whole gives 0 instead of a division by zero,
// so a run without points or matches still yields a full row of bars.
double Share(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

// Formats in a stream of its own, so std::fixed and the precision don't stick to the table stream
// the result is written to.
std::string Fixed(double v, int decimals) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

// Fills the chart and the table in the same pass over the runs; the table gives the counts behind
// each percentage.
std::string WinRateChart(const std::vector<Json>& runs) {
  SvgBarChart chart("Win rate by tournament round", kRounds, "%");
  chart.SetMaximum(100);
  std::ostringstream table;
  table << "<table><tr><th>skill</th>";
  for (const std::string& r : kRounds) table << "<th>" << r << "s won</th>";
  table << "</tr>";
  for (const Json& run : runs) {
    std::vector<double> won(kRounds.size()), played(kRounds.size()), rate(kRounds.size());
    for (const Json& m : Matches(run)) {
      // The position in kRounds is also the index into won, played and rate. A match whose round
      // is not listed, such as "round 4", is left out of both counts, so it can't shift a rate.
      const auto it = std::find(kRounds.begin(), kRounds.end(), m.value("round", ""));
      if (it == kRounds.end()) continue;
      const size_t r = static_cast<size_t>(it - kRounds.begin());
      played[r] += 1;
      won[r] += m.value("won", false) ? 1 : 0;
    }
    for (size_t r = 0; r < rate.size(); ++r) rate[r] = Share(won[r], played[r]);
    chart.AddSeries(SkillName(run), rate);
    table << "<tr><td>" << run.value("skill", 0.0) << "</td>";
    for (size_t r = 0; r < rate.size(); ++r) table << "<td>" << won[r] << " of " << played[r] << "</td>";
    table << "</tr>";
  }
  table << "</table>";
  return chart.Svg() + table.str();
}

// Counts points, not matches: each entry of "rallies" is one point's number of hits.
std::string RallyChart(const std::vector<Json>& runs) {
  std::vector<std::string> bins;
  // Labels run "0–3", "4–7" and so on to "32–35"; the tenth is open, "36+". They follow the same
  // division as the counting below, so both change together with the constants.
  for (int b = 0; b < kRallyBins; ++b)
    bins.push_back(b + 1 < kRallyBins ? std::to_string(b * kRallyBin) + "–" + std::to_string(b * kRallyBin + kRallyBin - 1)
                                      : std::to_string(b * kRallyBin) + "+");
  SvgBarChart chart("Rally length (hits in a point), share of points", bins, "%");
  for (const Json& run : runs) {
    std::vector<double> count(kRallyBins);
    double points = 0;
    for (const Json& m : Matches(run))
      for (const Json& hits : m.value("rallies", Json::array())) {
        // Integer division picks the bar: 7 hits go to bar 1 ("4–7"), while 50 hits give 12 and
        // are held at the last bar, 9. The index relies on hits never being negative, which holds
        // for MatchJson's output since it writes positions in an array.
        count[static_cast<size_t>(std::min(hits.get<int>() / kRallyBin, kRallyBins - 1))] += 1;
        points += 1;
      }
    for (double& c : count) c = Share(c, points);
    chart.AddSeries(SkillName(run), count);
  }
  return chart.Svg();
}

// Pools the endings of all matches in a run before taking shares, so a match with more points
// weighs more.
std::string EndingChart(const std::vector<Json>& runs) {
  SvgBarChart chart("How points end, share of points", kEndingLabels, "%");
  for (const Json& run : runs) {
    std::vector<double> count(kEndings.size());
    double points = 0;
    for (const Json& m : Matches(run)) {
      const Json endings = m.value("point_endings", Json::object());
      for (size_t e = 0; e < kEndings.size(); ++e) {
        // An ending the match doesn't list counts as 0. The whole is the sum of the listed
        // endings, not the match's "points", so the shares of a run with any such ending add up to
        // 100.
        const double n = endings.value(kEndings[e], 0);
        count[e] += n;
        points += n;
      }
    }
    for (double& c : count) c = Share(c, points);
    chart.AddSeries(SkillName(run), count);
  }
  return chart.Svg();
}

// Shares are of matches here, each match counting once whatever its length.
std::string LengthChart(const std::vector<Json>& runs) {
  std::vector<std::string> bins;
  // Labels run "0–15 s", "15–30 s" and so on to "120–135 s", then "135+ s". A boundary belongs to
  // the upper bar: 15 seconds divided by 15 is 1, the second bar, and 40 seconds gives 2, "30–45
  // s".
  for (int b = 0; b < kLengthBins; ++b)
    bins.push_back(b + 1 < kLengthBins ? std::to_string(static_cast<int>(b * kLengthBin)) + "–" +
                                             std::to_string(static_cast<int>((b + 1) * kLengthBin)) + " s"
                                       : std::to_string(static_cast<int>(b * kLengthBin)) + "+ s");
  SvgBarChart chart("Match length (game time), share of matches", bins, "%");
  for (const Json& run : runs) {
    std::vector<double> count(kLengthBins);
    const double matches = static_cast<double>(Matches(run).size());
    for (const Json& m : Matches(run))
      count[static_cast<size_t>(std::min(static_cast<int>(m.value("seconds", 0.0) / kLengthBin), kLengthBins - 1))] += 1;
    for (double& c : count) c = Share(c, matches);
    chart.AddSeries(SkillName(run), count);
  }
  return chart.Svg();
}

// Diamonds per hour of play and the play time after which the earnings cover each character's
// price (the price is what the first purchase cost).
std::string DiamondsSection(const std::vector<Json>& runs) {
  std::ostringstream s;
  std::vector<std::string> skills;
  std::vector<double> perHour;
  s << "<table><tr><th>skill</th><th>matches</th><th>game time</th><th>diamonds earned</th><th>of which bonus</th>"
       "<th>per hour of play</th><th>characters bought</th><th>earnings cover character 1, 2, … after (minutes of play)</th></tr>";
  for (const Json& run : runs) {
    double seconds = 0, earned = 0, bonus = 0;
    int price = 0, bought = 0;
    // One entry per match with running totals, kept because the price may only become known at a
    // later purchase; the minutes can then be worked out from the start of the run.
    std::vector<std::pair<double, double>> timeline;  // play time, earnings so far
    for (const Json& m : Matches(run)) {
      seconds += m.value("seconds", 0.0);
      // Earnings include the bonus, so the bonus column is a part of the earned column and not an
      // addition to it.
      earned += m.value("diamonds_earned", 0) + m.value("bonus_diamonds", 0);
      bonus += m.value("bonus_diamonds", 0);
      if (const int spent = m.value("diamonds_spent", 0); spent > 0) {
        // The first match with spending sets the price for the whole run. Later spending is
        // divided by it: with a price of 500, spending 1000 counts as 2 characters.
        if (price == 0) price = spent;
        bought += price ? spent / price : 0;
      }
      timeline.emplace_back(seconds, earned);
    }
    std::string affordable;
    const int forSale = run.value("characters_for_sale", 0);
    // Without a purchase the price is unknown, and a price of 0 would make every threshold count
    // as reached.
    if (price > 0) {
      // `next` is the character whose total is still to be reached, and it carries over from match
      // to match. The inner loop is a while because one match can pass several totals: at a price
      // of 100, earnings of 250 after the first match list characters 1 and 2 at the same minute.
      // Spending is not deducted, since character n is compared with n times the price, and the
      // list ends at the number for sale.
      int next = 1;
      for (const auto& [t, e] : timeline)
        while (e >= static_cast<double>(next * price) && next <= forSale) {
          affordable += affordable.empty() ? "" : ", ";
          affordable += Fixed(t / 60.0, 1);
          ++next;
        }
    }
    // Tells apart two reasons for an empty list: a known price the earnings never reached, and no
    // price at all.
    if (affordable.empty()) affordable = price > 0 ? "none within the run" : "no purchase in the run";
    // Scales to an hour: 50 diamonds in 600 seconds give 300. No play time gives 0.
    const double rate = seconds > 0 ? earned * 3600.0 / seconds : 0.0;
    // skills and perHour grow together, one entry per run. This chart has a bar per run in a
    // single series, where the others have a series per run.
    skills.push_back(SkillName(run));
    perHour.push_back(rate);
    s << "<tr><td>" << run.value("skill", 0.0) << "</td><td>" << Matches(run).size() << "</td><td>"
      << Fixed(seconds / 60.0, 1) << " min</td><td>" << earned << "</td><td>" << bonus << "</td><td>" << Fixed(rate, 1)
      << "</td><td>" << bought << (price ? " at " + std::to_string(price) + " each" : std::string()) << "</td><td>"
      << SvgBarChart::Escape(affordable) << "</td></tr>";
  }
  s << "</table>";
  SvgBarChart chart("Diamonds earned per hour of play", skills, "");
  chart.AddSeries("diamonds per hour", perHour);
  return chart.Svg() + s.str();
}

// Mixes two sources: totals come straight from the run's own keys, while the percentiles and the
// mean match length are worked out from its matches. The advert rate divides by frames / 3600:
// 36000 frames are 10 minutes, so 5 interstitials give 0.50.
std::string SummaryTable(const std::vector<Json>& runs) {
  std::ostringstream s;
  s << "<table><tr><th>run</th><th>seed</th><th>matches</th><th>won</th><th>lost</th><th>mean rally</th>"
       "<th>rally p50 / p90</th><th>longest rally</th><th>mean match</th><th>match p50 / p90</th><th>kill balls</th>"
       "<th>fire balls</th><th>tournaments won</th><th>adverts per real minute</th></tr>";
  for (const Json& run : runs) {
    const std::vector<double> rallies = Rallies(run), lengths = MatchSeconds(run);
    double meanLength = 0;
    // Dividing inside the loop means an empty list never divides by zero and the mean stays 0.
    for (double l : lengths) meanLength += l / static_cast<double>(lengths.size());
    // Headless frames are 1/60 s of real time each.
    const double realMinutes = run.value("frames", 0.0) / 3600.0;
    s << "<tr><td>" << SvgBarChart::Escape(SkillName(run)) << "</td><td>" << run.value("seed", 0) << "</td><td>"
      << run.value("matches", 0) << "</td><td>" << run.value("won", 0) << "</td><td>" << run.value("lost", 0)
      << "</td><td>" << Fixed(run.value("mean_rally", 0.0), 2) << "</td><td>" << Percentile(rallies, 0.5) << " / "
      << Percentile(rallies, 0.9) << "</td><td>" << run.value("longest_rally", 0) << "</td><td>" << Fixed(meanLength, 1)
      << " s</td><td>" << Fixed(Percentile(lengths, 0.5), 1) << " / " << Fixed(Percentile(lengths, 0.9), 1)
      << " s</td><td>" << run.value("kill_balls", 0) << "</td><td>" << run.value("fire_balls", 0) << "</td><td>"
      << run.value("tournaments", 0) << "</td><td>"
      << Fixed(realMinutes > 0 ? run.value("interstitials_shown", 0.0) / realMinutes : 0.0, 2) << "</td></tr>";
  }
  s << "</table>";
  return s.str();
}

// All points of the run in one list, so the percentiles taken from it are over points and not over
// per-match figures.
std::vector<double> Rallies(const Json& run) {
  std::vector<double> out;
  for (const Json& m : Matches(run))
    for (const Json& hits : m.value("rallies", Json::array())) out.push_back(hits.get<double>());
  return out;
}

std::vector<double> MatchSeconds(const Json& run) {
  std::vector<double> out;
  for (const Json& m : Matches(run)) out.push_back(m.value("seconds", 0.0));
  return out;
}

// The difficulty curve: the share of matches won in each tournament, by its number.
std::string TournamentChart(const std::vector<Json>& runs) {
  // The highest tournament number over all runs, baselines included, so every series gets the same
  // number of bars.
  int last = 0;
  for (const Json& run : runs)
    for (const Json& m : Matches(run)) last = std::max(last, m.value("tournament", 1));
  // At most 30 bars: later tournaments share one.
  const int bars = std::clamp(last, 1, 30);
  std::vector<std::string> names;
  // Only a shortened axis gets the plus sign: with 42 tournaments the thirtieth bar reads "30+",
  // with 12 the last reads "12".
  for (int t = 1; t <= bars; ++t) names.push_back(t < bars || last == bars ? std::to_string(t) : std::to_string(t) + "+");
  SvgBarChart chart("Win rate by tournament number", names, "%");
  chart.SetMaximum(100);
  std::ostringstream table;
  table << "<table><tr><th>run</th><th>matches won of played, tournament 1, 2, …</th></tr>";
  for (const Json& run : runs) {
    std::vector<double> won(static_cast<size_t>(bars)), played(static_cast<size_t>(bars)), rate(static_cast<size_t>(bars));
    for (const Json& m : Matches(run)) {
      // Clamping puts tournament 35 in the last bar, index 29, and keeps a number below 1 at index
      // 0, so the index always fits the vectors.
      const size_t t = static_cast<size_t>(std::clamp(m.value("tournament", 1), 1, bars) - 1);
      played[t] += 1;
      won[t] += m.value("won", false) ? 1 : 0;
    }
    std::string cells;
    for (size_t t = 0; t < rate.size(); ++t) {
      rate[t] = Share(won[t], played[t]);
      if (played[t] > 0) cells += (cells.empty() ? "" : ", ") + Fixed(won[t], 0) + "/" + Fixed(played[t], 0);
    }
    chart.AddSeries(SkillName(run), rate);
    table << "<tr><td>" << SvgBarChart::Escape(SkillName(run)) << "</td><td style=\"text-align:left\">" << cells << "</td></tr>";
  }
  table << "</table>";
  return chart.Svg() + table.str();
}

// Diamonds earned and spent so far at every tenth of each run's matches.
std::string DiamondsOverPlay(const std::vector<Json>& runs) {
  std::ostringstream s;
  s << "<table><tr><th>run</th><th>share of the run</th><th>play (min)</th><th>earned</th><th>spent</th><th>balance</th></tr>";
  for (const Json& run : runs) {
    const Json& matches = Matches(run);
    double seconds = 0, earned = 0, spent = 0;
    // The next tenth to print, 1 to 10; it starts again for each run.
    size_t next = 1;
    for (size_t i = 0; i < matches.size(); ++i) {
      const Json& m = matches[i];
      seconds += m.value("seconds", 0.0);
      earned += m.value("diamonds_earned", 0) + m.value("bonus_diamonds", 0);
      spent += m.value("diamonds_spent", 0);
      // Compares products to stay in whole numbers. With 25 matches the 10% row comes after match
      // 3 (30 >= 25) and the 20% row after match 5 (50 >= 50). With 4 matches the first one passes
      // two tenths at once (10 >= 8), so two rows carry the same figures. The last match always
      // completes the 100% row.
      while (next <= 10 && (i + 1) * 10 >= next * matches.size()) {
        // The balance is the one stored with the match, not earned less spent, so the columns need
        // not add up when a run began with diamonds.
        s << "<tr><td>" << SvgBarChart::Escape(SkillName(run)) << "</td><td>" << next * 10 << "%</td><td>"
          << Fixed(seconds / 60.0, 1) << "</td><td>" << earned << "</td><td>" << spent << "</td><td>"
          << m.value("diamonds", 0) << "</td></tr>";
        ++next;
      }
    }
  }
  s << "</table>";
  return s.str();
}

// What the runs were played with.
std::string InputsSection(const std::vector<Json>& runs, const std::vector<Json>& baselines) {
  std::ostringstream s;
  s << "<table><tr><th>runs</th><th>seed</th><th>matches</th><th>skills</th><th>content</th><th>versions "
       "(code, database, resources)</th><th>tuning keys not at the built-in value</th></tr>";
  // The address of the set later decides whether the row is called run or baseline. An empty set
  // gets no row.
  for (const std::vector<Json>* set : {&runs, &baselines}) {
    if (set->empty()) continue;
    // The first run stands for the whole set: seed, matches and content are read from it alone,
    // and only the skills are collected from every run.
    const Json& first = set->front();
    const Json content = first.value("content", Json::object());
    const Json versions = content.value("versions", Json::object());
    std::string skills;
    for (const Json& run : *set) skills += (skills.empty() ? "" : ", ") + Fixed(run.value("skill", 0.0), 2);
    std::string tuning;
    // Held in a named variable because items() refers to the object it was called on; looping over
    // a temporary's items() could leave that reference dangling.
    const Json changed = content.value("tuning_changed", Json::object());
    for (const auto& [key, value] : changed.items())
      tuning += (tuning.empty() ? "" : "; ") + key + " = " + value.dump();
    const Json refusedKeys = content.value("tuning_refused", Json::array());
    for (const Json& refused : refusedKeys)
      tuning += (tuning.empty() ? "" : "; ") + std::string("skipped ") + refused.get<std::string>();
    // An empty code version means packaged content, and then the database and resource versions
    // are not shown either.
    const std::string code = versions.value("code", "");
    s << "<tr><td>" << (set == &runs ? "run" : "baseline") << "</td><td>" << first.value("seed", 0) << "</td><td>"
      << first.value("matches", 0) << "</td><td>" << skills << "</td><td>"
      << SvgBarChart::Escape(content.value("source", "built-in")) << "</td><td>"
      << SvgBarChart::Escape(code.empty() ? std::string("packaged")
                                          : code + ", " + versions.value("database", "") + ", " + versions.value("resources", ""))
      << "</td><td style=\"text-align:left\">" << SvgBarChart::Escape(tuning.empty() ? "none" : tuning) << "</td></tr>";
  }
  s << "</table>";
  return s.str();
}

// Each figure of a run beside its baseline's; the ones that differ are marked.
std::string ComparisonSection(const std::vector<Json>& runs, const std::vector<Json>& baselines) {
  // Pairs by position and stops at the shorter list, so a run without a partner gets no table.
  std::ostringstream s;
  for (size_t i = 0; i < runs.size() && i < baselines.size(); ++i) {
    s << "<h3>skill " << runs[i].value("skill", 0.0) << "</h3><table><tr><th>figure</th><th>run</th><th>baseline</th>"
         "<th>change</th></tr>";
    for (const std::string& name : SimComparison::Figures()) {
      // A missing figure reads as null. Missing on both sides counts as equal; missing on one side
      // is marked as different but has no change to show, as null is not a number.
      const Json a = runs[i].value(name, Json()), b = baselines[i].value(name, Json());
      const bool differs = a != b;
      std::string change;
      if (differs && a.is_number() && b.is_number()) {
        const double d = a.get<double>() - b.get<double>();
        // Whole differences are shown without decimals, others with two: 3 gives "+3" and 0.25
        // gives "+0.25". Fixed writes the minus sign itself, so only the plus is added.
        change = (d > 0 ? "+" : "") + Fixed(d, std::floor(d) == d ? 0 : 2);
      }
      s << "<tr" << (differs ? " class=\"diff\"" : "") << "><td>" << name << "</td><td>" << a.dump() << "</td><td>"
        << b.dump() << "</td><td>" << (differs ? "&#9679; " + change : std::string()) << "</td></tr>";
    }
    s << "</table>";
  }
  return s.str();
}

// Plain text passes unchanged. A comma, quote or line break would split the column or row, so such
// text is put in quotes with inner quotes doubled: a score of 6-4, 3-6 stays one field.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

bool WriteFile(const std::string& path, const std::string& text, std::string& error) {
  // Binary mode writes line ends exactly as the text has them on every platform; an existing file
  // is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << text;
  // Closing flushes the buffer, so a failure that only shows then, such as a full disk, still sets
  // the stream's state before the check below. Left to the destructor, it would go unreported.
  if (out) out.close();
  if (!out) {
    error = "cannot write " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

}  // namespace

// Takes the two lists apart as well as joined: Inputs and the comparison need to know which side a
// run is on, while the charts and other tables take the joined list.
std::string SimReport::Html(const std::vector<Json>& given, const std::vector<Json>& baselines) {
  // With a baseline the charts show both, the baseline's series named as such.
  std::vector<Json> runs = given;
  for (const Json& b : baselines) {
    Json labelled = b;
    // Built from SkillName, so a label the baseline already had is kept and extended. The change
    // is made on a copy; the caller's objects stay as they were.
    labelled["label"] = SkillName(b) + " · baseline";
    runs.push_back(std::move(labelled));
  }
  std::ostringstream s;
  s << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Zeph Tennis: headless runs</title>"
       "<style>body{font-family:sans-serif;margin:24px;max-width:820px;color:#222}"
       "table{border-collapse:collapse;margin:8px 0 24px}td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}"
       "th{background:#f3f3f3}svg{display:block;margin:8px 0 20px}tr.diff td{background:#fff3c4;font-weight:bold}"
       "</style></head><body>\n"
       "<h1>Headless runs</h1>\n";
  // Returns a complete page early, so the sections below can count on at least one run.
  if (runs.empty()) {
    s << "<p>No run played a match.</p></body></html>\n";
    return s.str();
  }
  s << "<h2>Inputs</h2>\n" << InputsSection(given, baselines) << "\n";
  if (!baselines.empty())
    s << "<h2>Against the baseline</h2>\n<p>Same seed and skills; marked rows differ.</p>\n"
      << ComparisonSection(given, baselines) << "\n";
  s << "<h2>Runs</h2>\n" << SummaryTable(runs) << "\n<h2>Matches</h2>\n" << WinRateChart(runs) << "\n"
    << TournamentChart(runs) << "\n" << LengthChart(runs) << "\n<h2>Points</h2>\n" << RallyChart(runs) << "\n"
    << EndingChart(runs) << "\n<h2>Diamonds</h2>\n" << DiamondsSection(runs) << "\n" << DiamondsOverPlay(runs)
    << "\n</body></html>\n";
  return s.str();
}

std::string SimReport::Csv(const std::vector<Json>& runs) {
  std::ostringstream s;
  // The header and the row code must list the same columns in the same order, as nothing checks
  // one against the other.
  s << "skill,seed,match,tournament,round,won,score,seconds,player_shots,opponent_returns,points,longest_rally,"
       "rally_hits,kill_balls,fire_balls,diamonds,diamonds_earned,diamonds_spent,bonus_diamonds";
  for (const std::string& e : kEndings) s << "," << e;
  s << ",content\n";
  for (const Json& run : runs) {
    // Numbers matches from 1 within each run, so a row is identified by its run and this number
    // together.
    int index = 0;
    for (const Json& m : Matches(run)) {
      s << run.value("skill", 0.0) << "," << run.value("seed", 0) << "," << ++index << "," << m.value("tournament", 0)
        << "," << m.value("round", "") << "," << (m.value("won", false) ? 1 : 0) << "," << CsvField(m.value("score", ""))
        << "," << Fixed(m.value("seconds", 0.0), 3);
      // The order follows the header from player_shots to bonus_diamonds; a key added here needs
      // its column there, at the same place.
      for (const char* key : {"player_shots", "opponent_returns", "points", "longest_rally", "rally_hits", "kill_balls",
                              "fire_balls", "diamonds", "diamonds_earned", "diamonds_spent", "bonus_diamonds"})
        s << "," << m.value(key, 0);
      const Json endings = m.value("point_endings", Json::object());
      for (const std::string& e : kEndings) s << "," << endings.value(e, 0);
      s << "," << CsvField(run.value("content", Json::object()).value("source", "built-in")) << "\n";
    }
  }
  return s.str();
}

// The page is complete before WriteFile opens the path, so an exception from JSON of an unexpected
// type leaves an existing file untouched.
bool SimReport::WriteHtml(const std::vector<Json>& runs, const std::vector<Json>& baselines, const std::string& path,
                          std::string& error) {
  return WriteFile(path, Html(runs, baselines), error);
}

// Takes no baselines: the file has the rows of the runs passed in and nothing else.
bool SimReport::WriteCsv(const std::vector<Json>& runs, const std::string& path, std::string& error) {
  return WriteFile(path, Csv(runs), error);
}

}  // namespace app
