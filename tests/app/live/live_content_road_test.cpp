// Live content end to end: a designer's content folder published, served by nginx, played through
// the start-up as a player would; then a later publication; and the bench that plays a folder
// before it ships, against a baseline.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/headless_runner.h"
#include "app/sim_command.h"
#include "engine/core/console.h"
#include "tests/support/servers/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The temporary stream closes at the end of the statement, so the whole text is in the file before
// the next line runs. An existing file is replaced; the parent folder must already exist.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A designer's copy of the game's content folder, outside the checkout.
fs::path CopyContent(const fs::path& to) {
  // Without an overwrite option an existing file at the destination makes the copy throw, so `to`
  // should be a fresh path.
  fs::copy(tools::DefaultContentRoot() / "remote", to, fs::copy_options::recursive);
  return to;
}

// Four tuning keys, counted as dotted paths: match.opponentSpeed, match.praise,
// shop.characterPrice and rewards.barShotDiamonds. The praise list counts as one key, not one for
// each entry. Tests below compare against these values, so a change here has to be repeated there.
constexpr const char* kTuning = R"({"match": {"opponentSpeed": 2.0, "praise": [{"texts": ["Bravo"], "min": 0}]},
                                    "shop": {"characterPrice": 6}, "rewards": {"barShotDiamonds": 2}})";
constexpr const char* kCharacters = R"({"characters": [
    {"id": "nia", "name": "Nia", "outfit": {"shirt": "#22aa55", "hairType": 1, "female": true}},
    {"id": "bo", "name": "Bo", "outfit": {"shirt": "#3355ff", "hatType": 0}}]})";

// A publication time `minutesAgo` before now, in the record's form (records expire, so a fixed
// date would age out).
std::string PublishedAgo(int minutesAgo) {
  // With `minutesAgo` 2 this is 120 seconds before now. It is broken down as UTC below because the
  // text ends in a literal Z.
  const std::time_t t = std::time(nullptr) - minutesAgo * 60;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Runs one headless simulation and returns its JSON summary. Parsing is told not to throw, so
// unreadable output comes back as a discarded value; callers check is_object() before they read
// members.
json Play(app::SimOptions o) {
  o.json = true;
  o.deterministic = true;
  o.progress = false;
  std::ostringstream out;
  EXPECT_EQ(app::RunHeadless(o, out), 0);
  return json::parse(out.str(), nullptr, false);
}

TEST(LiveContentRoad, APublishedTuningAndCharactersReachThePlayerAndABoughtCharacterStays) {
  if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  testsupport::TempDir tmp;
  const fs::path content = CopyContent(tmp.path() / "content");
  Write(content / "tuning.json", kTuning);
  Write(content / "characters.json", kCharacters);
  tools::PublishOptions publish;
  publish.content = content;
  publish.out = tmp.path() / "out";
  // Two minutes back leaves room for the second publication below, which is dated one minute ago:
  // newer than this one, yet not in the future.
  publish.published = PublishedAgo(2);
  tools::PublishReport report;
  std::string error;
  ASSERT_TRUE(tools::Publish(publish, report, error)) << error;
  // The server's root is the publisher's output folder, so the second publication into the same
  // folder is served without a restart or a new base URL.
  testsupport::NginxServer nginx(publish.out);
  ASSERT_TRUE(nginx.ok()) << nginx.error();

  app::SimOptions o;
  o.remote = nginx.BaseUrl();
  o.remoteNode = "internal";
  // Both Play calls use this data folder. That is how the second run finds the characters bought
  // and the files stored by the first.
  o.dataDir = (tmp.path() / "data").string();
  // The run has to be long enough for the bot to earn its way past the packaged characters; the
  // check on `player` below fails if it cannot.
  o.matches = 40;
  o.skill = 0.8;
  const json first = Play(o);
  ASSERT_TRUE(first.is_object());
  ASSERT_TRUE(first["startup"]["entered"].get<bool>()) << first["startup"].dump();
  EXPECT_EQ(first["content"]["tuning_keys"],
            json::array({"match.opponentSpeed", "match.praise", "rewards.barShotDiamonds", "shop.characterPrice"}));
  EXPECT_EQ(first["content"]["tuning_changed"]["shop.characterPrice"], 6);
  EXPECT_EQ(first["content"]["versions"]["code"], "1.0.0");
  // Eight packaged characters, four of them free, and the two published ones, at the published price.
  EXPECT_EQ(first["characters_for_sale"], 6);
  // Purchases are derived from the diamonds spent in the matches. At the published price of 6,
  // spending 30 means five purchases, and `characters_unlocked` has to say 5 as well, so it counts
  // bought characters and not the free ones.
  int spent = 0;
  for (const json& m : first["per_match"]) spent += m["diamonds_spent"].get<int>();
  EXPECT_GT(spent, 0);
  EXPECT_EQ(spent % 6, 0) << "every purchase costs the published price";
  const int bought = first["characters_unlocked"];
  EXPECT_EQ(bought * 6, spent);
  // Characters are numbered from zero with the eight packaged ones first, so 0 to 7 are packaged
  // and 8 or more is a published one.
  const int player = first["player"];
  ASSERT_GE(player, 8) << "the bot bought its way to a published character";
  // The module started the play download after entering: the published sounds are stored.
  bool sounds = false;
  // Stored bundles are named by the bundle, a "$" and a hash, so the prefix finds the sounds
  // whatever their hash is.
  for (const auto& e : fs::directory_iterator(tmp.path() / "data/AssetBundles/Windows"))
    sounds = sounds || e.path().filename().string().starts_with("sounds$");
  EXPECT_TRUE(sounds);

  // A later publication without the tuning and the characters.
  fs::remove(content / "tuning.json");
  fs::remove(content / "characters.json");
  publish.published = PublishedAgo(1);
  ASSERT_TRUE(tools::Publish(publish, report, error)) << error;
  // The checks on the player and the unlocked count assume that nothing more is bought in this
  // run.
  o.matches = 2;
  const json second = Play(o);
  ASSERT_TRUE(second.is_object());
  EXPECT_EQ(second["content"]["tuning_keys"], json::array());
  EXPECT_EQ(second["content"]["tuning_changed"], json::object());
  // The bought characters stay the player's, the one playing included; the unbought one is gone.
  EXPECT_EQ(second["player"], player);
  EXPECT_EQ(second["characters_unlocked"], bought);
  // With five bought this is 4 + (5 - 4) = 5: the four packaged characters that are for sale plus
  // the one published character kept because it is owned. The sum counts on the four packaged ones
  // having been bought before any published one.
  EXPECT_EQ(second["characters_for_sale"].get<int>(), 4 + (bought - 4));
}

TEST(LiveContentBench, AFolderPlaysAgainstItsBaselineSideBySide) {
  testsupport::TempDir tmp;
  const fs::path candidate = CopyContent(tmp.path() / "candidate");
  const fs::path baseline = CopyContent(tmp.path() / "baseline");
  Write(candidate / "tuning.json", kTuning);
  app::SimCommand command;
  command.run.seed = 3;
  command.run.matches = 4;
  command.run.json = true;
  command.run.deterministic = true;
  command.run.progress = false;
  // Each skill gives one entry in `by_skill`, on the candidate's side and on the baseline's, in
  // the same order, so index i pairs the two.
  command.skills = {0.3, 0.7};
  command.content = candidate.string();
  command.baseline = baseline.string();
  command.report = (tmp.path() / "report.html").string();
  std::ostringstream out;
  ASSERT_EQ(app::RunSim(command, out), 0);
  const json doc = json::parse(out.str(), nullptr, false);
  ASSERT_TRUE(doc.is_object()) << out.str();
  ASSERT_EQ(doc["by_skill"].size(), 2u);
  ASSERT_EQ(doc["baseline"]["by_skill"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const json& run = doc["by_skill"][i];
    const json& base = doc["baseline"]["by_skill"][i];
    // Skill and seed must match within a pair; otherwise a difference between the matches could
    // come from them and not from the tuning.
    EXPECT_EQ(run["skill"], base["skill"]);
    EXPECT_EQ(run["seed"], base["seed"]);
    EXPECT_EQ(run["content"]["tuning_changed"]["match.opponentSpeed"], 2.0);
    EXPECT_EQ(base["content"]["tuning_changed"], json::object());
    EXPECT_NE(run["per_match"], base["per_match"]) << "a slower opponent plays other matches";
  }
  ASSERT_EQ(doc["differences"].size(), 2u);
  EXPECT_FALSE(doc["differences"][0]["figures"].empty());
  const std::string html = Read(command.report);
  EXPECT_NE(html.find("Against the baseline"), std::string::npos);
  EXPECT_NE(html.find("match.opponentSpeed = 2"), std::string::npos);
  EXPECT_NE(html.find("Win rate by tournament number"), std::string::npos);
  EXPECT_NE(html.find("class=\"diff\""), std::string::npos);

  // A baseline that is the game's own content plays exactly the built-in game.
  app::SimCommand builtin = command;
  // An empty content path selects the built-in game as the candidate. The report path is emptied
  // too, so this run leaves the page checked above alone.
  builtin.content.clear();
  builtin.report.clear();
  builtin.baseline = baseline.string();
  std::ostringstream same;
  ASSERT_EQ(app::RunSim(builtin, same), 0);
  const json sameDoc = json::parse(same.str());
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(sameDoc["by_skill"][i]["per_match"], sameDoc["baseline"]["by_skill"][i]["per_match"]);
}

TEST(LiveContentBench, ACandidateThePublisherWouldRefuseIsRefusedWithTheKeyNamed) {
  testsupport::TempDir tmp;
  const fs::path candidate = CopyContent(tmp.path() / "candidate");
  // The key is a known one and the value is a number, so the refusal comes from its size.
  Write(candidate / "tuning.json", R"({"match": {"opponentSpeed": 900}})");
  app::SimCommand command;
  command.run.matches = 1;
  command.run.progress = false;
  command.skills = {0.5};
  command.content = candidate.string();
  std::string errors;
  // The sink takes lines from every channel and appends to the local `errors`, so the previous
  // sink has to be back in place before the test ends.
  auto previous = engine::Console::SetSink([&](engine::LogChannel, std::string_view line) { errors += line; });
  std::ostringstream out;
  EXPECT_EQ(app::RunSim(command, out), 1);
  engine::Console::SetSink(previous);
  EXPECT_NE(errors.find("match.opponentSpeed"), std::string::npos) << errors;
}

}  // namespace
