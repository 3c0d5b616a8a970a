// zeph-publish and the live content: tuning.json and characters.json are checked with the game's own
// rules before anything is written, and travel in bundles of their own.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/io/gzip.h"
#include "tests/app/publish/publish_fixture.h"
#include "tools/publish/publisher.h"

namespace {

using nlohmann::json;
using publishtest::PublishFixture;
using publishtest::Read;
using publishtest::Write;
namespace fs = std::filesystem;

TEST(PublishLiveContent, BadTuningOrCharactersAreRefusedByNameAndNothingIsWritten) {
  struct Case {
    const char* file;
    const char* text;
    // Every word must occur in the one error text, so the first case passes only if the check
    // collects all three faults instead of stopping at the first. The two similar keys do not
    // contain each other, so one mention cannot satisfy both searches.
    std::vector<const char*> named;
  };
  const Case cases[] = {
      {"tuning.json", R"({"match": {"opponentSped": 3, "opponentSpeed": "x"}, "shop": {"characterPrice": -5}})",
       {"match.opponentSped", "match.opponentSpeed", "shop.characterPrice"}},
      {"tuning.json", "{ not json", {"tuning.json"}},
      {"characters.json", R"({"characters": [{"id": "a", "name": "A", "outfit": {"shirt": "red"}}]})",
       {"characters[0]", "shirt"}},
      {"characters.json", R"({"characters": [{"id": "a/b", "name": "A", "outfit": {}}]})", {"characters[0]", "id"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case gets its own fixture; an output folder left by another case would spoil the check
    // that nothing was written.
    PublishFixture f;
    Write(f.content() / c.file, c.text);
    tools::PublishReport report;
    std::string error;
    EXPECT_FALSE(tools::Publish(f.Options(), report, error));
    for (const char* word : c.named) EXPECT_NE(error.find(word), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(f.out())) << "nothing is written for bad input";
  }
}

TEST(PublishLiveContent, TuningAndCharactersTravelInBundlesOfTheirOwnAtTheStart) {
  PublishFixture f;
  Write(f.content() / "tuning.json", R"({"match": {"opponentSpeed": 4.5}})");
  Write(f.content() / "characters.json", R"({"characters": [{"id": "nia", "name": "Nia", "outfit": {}}]})");
  tools::PublishReport report;
  std::string error;
  ASSERT_TRUE(tools::Publish(f.Options(), report, error)) << error;
  const json manifest = f.Manifest();
  const fs::path list = f.root() / "AssetBundles" / manifest["ResVersion"].get<std::string>() / "Windows/version.bytes";
  // The list is stored as gzip. The second argument caps the inflated size at 1 << 24 bytes, which
  // is 16 MiB.
  const json items = json::parse(*platform::GzipInflate(Read(list), 1 << 24))["AssetBundleVersionItems"];
  // The loop skips other bundles, so it would pass quietly if neither file had been published; the
  // count makes a missing one fail.
  int found = 0;
  for (const json& item : items) {
    const std::string name = item["ItemName"];
    if (name != "tuning" && name != "characters") continue;
    ++found;
    EXPECT_EQ(item["AssetPathType"], 0) << name;
    EXPECT_EQ(item["AssetsList"], json::array({name + ".json"})) << name;
  }
  EXPECT_EQ(found, 2);

  // Another asset named "tuning" would hide the file from the game's name map.
  PublishFixture g;
  // An empty tuning object is valid and the clashing asset exists on disk, so the refusal can come
  // only from the two names meeting. The folder is not part of the comparison:
  // "extra/tuning.bytes" still clashes with "tuning.json".
  Write(g.content() / "tuning.json", "{}");
  Write(g.content() / "extra/tuning.bytes", "x");
  json doc = g.Manifest();
  doc["bundles"][0]["assets"].push_back("extra/tuning.bytes");
  g.SetManifest(doc);
  EXPECT_FALSE(tools::Publish(g.Options(), report, error));
  EXPECT_NE(error.find("hide tuning.json"), std::string::npos) << error;
}

}  // namespace
