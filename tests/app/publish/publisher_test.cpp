/*
 * Publishes small fixture folders with tools::Publish and the zeph-publish program, then reads
 * back what landed on disk. A test usually edits the fixture's manifest or content files,
 * publishes, and recomputes hashes, sizes and bundle contents from the written bytes to compare
 * them with the signed version record and the resource list. Refusals are recognised by a word in
 * the error text, mostly together with the absence of the output folder. Whole publications are
 * compared as maps from relative path to bytes. The last test applies this to the repository's own
 * content and fails when the committed packaged copy differs from a fresh one.
 */
#include "tools/publish/publisher.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

#include "framework/boot/game_info_config.h"
#include "platform/io/bundle_reader.h"
#include "platform/io/ed25519.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "platform/io/utc_time.h"
#include "tests/app/publish/publish_fixture.h"

namespace {

using namespace publishtest;
using nlohmann::json;

// Maps each regular file's path below `dir`, written with forward slashes, to its bytes. Folders
// themselves are left out, so an empty one makes no difference to a comparison. A missing `dir`
// throws.
std::map<std::string, std::string> TreeOf(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).generic_string()] = Read(e.path());
  return files;
}

// Inflates at most 64 MiB. On bad data it records a failure but returns an empty text, so the test
// carries on and the comparisons that follow fail too.
std::string Gunzip(const std::string& gz) {
  auto text = platform::GzipInflate(gz, 64 << 20);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

TEST(PublisherTest, WritesTheRemoteRootAndThePackagedCopy) {
  PublishFixture f;
  auto options = f.Options();
  options.packaged = f.out("packaged");
  tools::PublishReport report;
  std::string error;
  ASSERT_TRUE(tools::Publish(options, report, error)) << error;
  const fs::path root = f.root();

  // The version record, its signature and the hashes it names.
  const std::string recordText = Read(root / "GameResVersion_1.dat");
  const json record = json::parse(recordText);
  for (const char* key : {"GameMainVersion", "DownloadUrl", "ResVersion", "DBVersion", "DBMD5", "CodeVersion", "CodeMd5",
                          "CodeSha256", "DBSha256", "ResListSha256", "Published"})
    ASSERT_TRUE(record.contains(key) && record[key].is_string()) << key;
  EXPECT_EQ(record["CodeVersion"], "7");
  EXPECT_EQ(record["Published"], "2026-01-02T03:04:05Z");
  auto publicKey = platform::Ed25519::PublicKeyOf(DevKey());
  ASSERT_TRUE(publicKey);
  // The committed public key file ends in a newline, which is added here before comparing. The
  // check ties the development key used for signing to the key in the repository.
  EXPECT_EQ(*publicKey + "\n", Read(fs::path(ZEPH_SOURCE_DIR) / "content/keys/dev_publisher_ed25519.pub"));
  // The signature covers the record's exact bytes, so the text as read is verified; the parsed
  // object written out again could differ in spacing or key order.
  EXPECT_TRUE(platform::Ed25519::Verify(*publicKey, recordText, Read(root / "GameResVersion_1.dat.sig")));

  // The module and the database are stored as gzip, but the record's MD5 and SHA-256 are those of
  // the inflated bytes, so both are inflated before hashing.
  const std::string image = Read(f.content() / "module/hotfix.lua");
  EXPECT_EQ(Gunzip(Read(root / "Code/7/Hotfix.bytes")), image);
  EXPECT_EQ(record["CodeMd5"], platform::Md5Hex(image));
  EXPECT_EQ(record["CodeSha256"], platform::Sha256Hex(image));
  const std::string db = Gunzip(Read(root / "Database/3/RnDatabase.db"));
  EXPECT_EQ(record["DBMD5"], platform::Md5Hex(db));
  EXPECT_EQ(record["DBSha256"], platform::Sha256Hex(db));
  // The database file holds what the script made.
  Write(f.out("check") / "game.db", db);
  // SQLite opens a database by path here, which is why the inflated bytes were first written to a
  // file.
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open((f.out("check") / "game.db").c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT name FROM court WHERE id = 2", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // The column text belongs to the statement and is valid only until it is stepped or finalized,
  // so it is compared before that.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "grass");
  sqlite3_finalize(stmt);
  sqlite3_close(handle);

  // The resource list names every bundle by its file's hashes; the Dev root is the same.
  for (const char* res : {"12", "Dev"}) {
    SCOPED_TRACE(res);
    const fs::path dir = root / "AssetBundles" / res / "Windows";
    const std::string listText = Gunzip(Read(dir / "version.bytes"));
    // The record carries a single hash for the list, so the lists under "12" and "Dev" must be
    // identical byte for byte. That is also why the Dev list still gives its version as "12".
    EXPECT_EQ(record["ResListSha256"], platform::Sha256Hex(listText));
    const json list = json::parse(listText);
    EXPECT_EQ(list["Count"], 4);
    EXPECT_EQ(list["VersionNubmer"], "12");
    ASSERT_EQ(list["AssetBundleVersionItems"].size(), 4u);
    for (const json& item : list["AssetBundleVersionItems"]) {
      const std::string name = item["ItemName"];
      // A bundle's file name carries the MD5 of the file itself, as in lang$<MD5>.dat. Unlike the
      // module's, these hashes are taken over the stored bytes.
      const std::string bytes = Read(dir / (name + "$" + item["MD5"].get<std::string>() + ".dat"));
      EXPECT_EQ(item["MD5"], platform::Md5Hex(bytes)) << name;
      EXPECT_EQ(item["SHA256"], platform::Sha256Hex(bytes)) << name;
      EXPECT_EQ(item["size"], bytes.size()) << name;
      std::string why;
      auto bundle = platform::BundleReader::OpenMemory(bytes, &why);
      ASSERT_TRUE(bundle) << why;
      // The equal count together with the comparison of each listed asset shows that the bundle
      // holds the listed assets and nothing more.
      EXPECT_EQ(bundle->Names().size(), item["AssetsList"].size());
      for (const json& asset : item["AssetsList"])
        EXPECT_EQ(bundle->Read(asset.get<std::string>()), Read(f.content() / asset.get<std::string>()));
    }
    // The list keeps the order of the manifest's bundles, so the kinds line up by index: lang 1,
    // icons 0, chars 0, sounds 2.
    const json kinds = json::parse(R"([1, 0, 0, 2])");
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(list["AssetBundleVersionItems"][i]["AssetPathType"], kinds[i]);
    std::string why;
    auto manifest = platform::BundleReader::OpenMemory(Read(dir / "manifest.bytes"), &why);
    ASSERT_TRUE(manifest) << why;
    const json deps = json::parse(manifest->Read("manifest.json").value_or("null"));
    // Dependencies travel in this separate manifest. A bundle without any still has an entry, with
    // an empty array, so the count of four covers every bundle.
    EXPECT_EQ(deps["bundles"]["chars"], json::parse(R"(["icons"])"));
    EXPECT_EQ(deps["bundles"]["lang"], json::array());
    EXPECT_EQ(deps["bundles"].size(), 4u);
  }

  // The packaged copy: only the packaged bundle, the module behind its prefix, the database.
  const fs::path pack = f.out("packaged");
  const json local = json::parse(Gunzip(Read(pack / "AssetBundles/Windows/local_version.bytes")));
  ASSERT_EQ(local["AssetBundleVersionItems"].size(), 1u);
  const json lang = local["AssetBundleVersionItems"][0];
  EXPECT_EQ(lang["ItemName"], "lang");
  EXPECT_EQ(Read(pack / "AssetBundles/Windows" / ("lang$" + lang["MD5"].get<std::string>() + ".dat")),
            Read(root / "AssetBundles/12/Windows" / ("lang$" + lang["MD5"].get<std::string>() + ".dat")));
  // a.bytes is the contents of the builtin faker file followed directly by the inflated module,
  // and b.bytes is the plain database. Neither is gzipped, unlike their counterparts under the
  // remote root.
  EXPECT_EQ(Read(pack / "PreloadData/a.bytes"), Read(FixtureBuiltin() / "Faker/faker") + image);
  EXPECT_EQ(Read(pack / "PreloadData/b.bytes"), db);
  // The four files are the local list, the lang bundle, a.bytes and b.bytes; any stray file would
  // raise the count.
  EXPECT_EQ(TreeOf(pack).size(), 4u);
  // The output folder was new, so there is nothing to compare with and all four bundles count as
  // added.
  EXPECT_FALSE(report.hadPrevious);
  EXPECT_EQ(report.added.size(), 4u);
}

TEST(PublisherTest, SameInputGivesSameBytes) {
  PublishFixture f;
  tools::PublishReport report;
  std::string error;
  auto first = f.Options("a");
  // The packaged copy goes to a folder of its own in both publications, so its bytes are compared
  // as well as the remote root's.
  first.packaged = f.out("pa");
  auto second = f.Options("b");
  second.packaged = f.out("pb");
  ASSERT_TRUE(tools::Publish(first, report, error)) << error;
  ASSERT_TRUE(tools::Publish(second, report, error)) << error;
  EXPECT_EQ(TreeOf(f.out("a")), TreeOf(f.out("b")));
  EXPECT_EQ(TreeOf(f.out("pa")), TreeOf(f.out("pb")));
  // Without a given time, republishing unchanged content in place keeps the record (its time and
  // version) while more than half of its validity is left, and refreshes it after.
  json manifest = f.Manifest();
  // The manifest can supply the publication time too. It is removed so that clearing the option
  // below really leaves the publisher without a given time.
  manifest.erase("Published");
  f.SetManifest(manifest);
  auto fresh = f.Options("c");
  // One hour of a seven-day validity is gone, well under the half at 84 hours, so the next
  // publication must leave the record as it is.
  fresh.published = platform::UtcTime::Format(std::time(nullptr) - 3600);
  ASSERT_TRUE(tools::Publish(fresh, report, error)) << error;
  auto again = f.Options("c");
  again.published.clear();
  const std::string before = Read(f.root("c") / "GameResVersion_1.dat");
  ASSERT_TRUE(tools::Publish(again, report, error)) << error;
  EXPECT_EQ(Read(f.root("c") / "GameResVersion_1.dat"), before);
  fresh.published = platform::UtcTime::Format(std::time(nullptr) - 4 * 24 * 3600);  // over half of 7 days gone
  // With the version fixed at 1 for the aged record, the refresh that follows has to come out as
  // 2.
  fresh.recordVersion = 1;
  ASSERT_TRUE(tools::Publish(fresh, report, error)) << error;
  ASSERT_TRUE(tools::Publish(again, report, error)) << error;
  const json refreshed = json::parse(Read(f.root("c") / "GameResVersion_1.dat"));
  // The aged record is 96 hours old; a time within the last minute shows that a new one was
  // written.
  EXPECT_GT(*platform::UtcTime::Parse(refreshed["Published"].get<std::string>()), std::time(nullptr) - 60);
  EXPECT_EQ(refreshed["RecordVersion"], 2) << "a new record, a new version";
}

TEST(PublisherTest, TheRecordExpiresAfterItsValidityAndNamesTheSizesItBinds) {
  PublishFixture f;
  tools::PublishReport report;
  std::string error;
  auto o = f.Options();
  // 36 hours are 129600 seconds, which must be the exact distance between the record's Published
  // and Expires times.
  o.validForSeconds = 36 * 3600;
  ASSERT_TRUE(tools::Publish(o, report, error)) << error;
  const std::string text = Read(f.root() / "GameResVersion_1.dat");
  const auto record = framework::GameInfoConfig::Parse(text);
  ASSERT_TRUE(record);
  EXPECT_EQ(*platform::UtcTime::Parse(*record->Expires) - *platform::UtcTime::Parse(*record->Published), 36 * 3600);
  EXPECT_EQ(record->RecordVersion, 1);
  const fs::path res = f.root() / "AssetBundles/12/Windows";
  const std::string listGz = Read(res / "version.bytes");
  // The list and the module are bound by two sizes: the gzip file as downloaded and the text after
  // inflating. The manifest has only one, because it is stored without gzip.
  EXPECT_EQ(record->ResListGzSize, static_cast<int64_t>(listGz.size()));
  EXPECT_EQ(record->ResListSize, static_cast<int64_t>(Gunzip(listGz).size()));
  EXPECT_EQ(record->ManifestSha256, platform::Sha256Hex(Read(res / "manifest.bytes")));
  EXPECT_EQ(record->ManifestSize, static_cast<int64_t>(Read(res / "manifest.bytes").size()));
  const std::string codeGz = Read(f.root() / "Code/7/Hotfix.bytes");
  EXPECT_EQ(record->CodeGzSize, static_cast<int64_t>(codeGz.size()));
  EXPECT_EQ(record->CodeSize, static_cast<int64_t>(Gunzip(codeGz).size()));
  EXPECT_EQ(record->DBGzSize, static_cast<int64_t>(Read(f.root() / "Database/3/RnDatabase.db").size()));
  // Only the validity changes from the publication that succeeded, so the refusal is due to the
  // zero.
  o.validForSeconds = 0;
  EXPECT_FALSE(tools::Publish(o, report, error));
}

TEST(PublisherTest, ReportsChangesAgainstThePreviousPublication) {
  PublishFixture f;
  tools::PublishReport report;
  std::string error;
  ASSERT_TRUE(tools::Publish(f.Options(), report, error)) << error;
  const json firstList = json::parse(Gunzip(Read(f.root() / "AssetBundles/12/Windows/version.bytes")));
  // Index 1 is the icons bundle, following the manifest's order. The hash is kept to find the old
  // file again after the second publication.
  const std::string oldIcons = firstList["AssetBundleVersionItems"][1]["MD5"];

  json doc = f.Manifest();
  doc["ResVersion"] = "13";
  // Removing the last bundle and appending another keeps icons at index 1, which the final
  // comparison relies on.
  doc["bundles"].erase(3);  // sounds
  doc["bundles"].push_back(json::parse(R"({"name": "extra", "kind": 2, "assets": ["chars/roster.bytes"]})"));
  f.SetManifest(doc);
  Write(f.content() / "icons/icon_mapping.json", R"({"keys": ["icon_diamond"], "values": ["ui/icons/gem"]})");
  Write(f.content() / "module/hotfix.lua", "return {}  -- changed\n");  // CodeVersion left at 7

  // The same output folder is used again; the publication already there is what the report
  // compares against.
  ASSERT_TRUE(tools::Publish(f.Options(), report, error)) << error;
  EXPECT_TRUE(report.hadPrevious);
  EXPECT_EQ(report.added, std::vector<std::string>{"extra"});
  // Only icons is listed, although chars depends on it: a bundle counts as changed by its own
  // contents, not by those of its dependencies.
  EXPECT_EQ(report.changed, std::vector<std::string>{"icons"});
  EXPECT_EQ(report.removed, std::vector<std::string>{"sounds"});
  EXPECT_EQ(report.previousResVersion, "12");
  EXPECT_TRUE(report.codeChanged);
  EXPECT_FALSE(report.dbChanged);
  bool warned = false;
  for (const auto& w : report.warnings) warned |= w.find("CodeVersion") != std::string::npos;
  EXPECT_TRUE(warned) << "a changed module under an unchanged version is flagged";
  // The earlier publication's files stay for devices that still use it.
  EXPECT_TRUE(fs::exists(f.root() / "AssetBundles/12/Windows" / ("icons$" + oldIcons + ".dat")));
  const json list = json::parse(Gunzip(Read(f.root() / "AssetBundles/13/Windows/version.bytes")));
  EXPECT_NE(list["AssetBundleVersionItems"][1]["MD5"], oldIcons);
}

TEST(PublisherTest, RefusesBadInputAndWritesNothing) {
  struct Case {
    const char* name;
    // A case can edit the manifest object, the files in the content folder, or both. The manifest
    // is written back after the edit, so changes to the object take effect without the case saving
    // them.
    std::function<void(json&, const PublishFixture&)> edit;
    const char* errorWord;
  };
  // Each entry breaks one thing in an otherwise valid fixture, and its word in the error shows
  // that the refusal came from that fault. For the cycle, chars already depends on icons, so
  // making icons depend on chars closes the loop.
  const std::vector<Case> cases = {
      {"missing asset", [](json& d, const PublishFixture&) { d["bundles"][0]["assets"].push_back("lang/fr_fr.json"); },
       "fr_fr.json"},
      {"name with a separator", [](json& d, const PublishFixture&) { d["bundles"][0]["name"] = "../lang"; }, "plain"},
      {"name with a control character", [](json& d, const PublishFixture&) { d["bundles"][0]["name"] = "la\nng"; },
       "plain"},
      {"duplicate bundle", [](json& d, const PublishFixture&) { d["bundles"].push_back(d["bundles"][0]); }, "twice"},
      {"bad kind", [](json& d, const PublishFixture&) { d["bundles"][1]["kind"] = 3; }, "kind"},
      {"asset outside the folder", [](json& d, const PublishFixture&) { d["bundles"][1]["assets"][0] = "../publish.json"; },
       "relative"},
      {"unknown dependency", [](json& d, const PublishFixture&) { d["bundles"][2]["dependencies"][0] = "nope"; }, "nope"},
      {"dependency cycle", [](json& d, const PublishFixture&) { d["bundles"][1]["dependencies"].push_back("chars"); },
       "cycle"},
      {"version as a path", [](json& d, const PublishFixture&) { d["CodeVersion"] = "../../x"; }, "CodeVersion"},
      {"missing version", [](json& d, const PublishFixture&) { d.erase("DBVersion"); }, "DBVersion"},
      {"missing module", [](json& d, const PublishFixture&) { d["module"] = "module/none.lua"; }, "none.lua"},
      {"bad SQL", [](json&, const PublishFixture& f) { Write(f.content() / "database/game.sql", "CREATE TABLE;"); },
       "game.sql"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case keeps one edit from reaching the next and guarantees that the
    // output folder did not exist beforehand.
    PublishFixture f;
    json doc = f.Manifest();
    c.edit(doc, f);
    f.SetManifest(doc);
    tools::PublishReport report;
    std::string error;
    EXPECT_FALSE(tools::Publish(f.Options(), report, error));
    EXPECT_NE(error.find(c.errorWord), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(f.out())) << "nothing is written for bad input";
  }
  PublishFixture f;
  // Broken text cannot be held in a JSON object, so it is written directly over the manifest file.
  Write(f.content() / "publish.json", "{ not json");
  tools::PublishReport report;
  std::string error;
  EXPECT_FALSE(tools::Publish(f.Options(), report, error));
  EXPECT_NE(error.find("JSON"), std::string::npos) << error;
  PublishFixture g;
  auto options = g.Options();
  // The content is valid here and only the key is not, so this reaches the signing failure, and
  // even then no output folder may appear.
  options.key = g.content() / "lang/zh_cn.json";  // not a key
  EXPECT_FALSE(tools::Publish(options, report, error));
  EXPECT_NE(error.find("sign"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(g.out()));
}

TEST(PublishCommandTest, PrintsChangesAndFailsClearly) {
  PublishFixture f;
  const std::string bin = ZEPH_PUBLISH_BIN;
  // Runs the program through the shell and returns its exit code. Stderr is merged into the pipe,
  // so messages from either stream end up in `output`, which is cleared first because the calls
  // share it.
  auto run = [&](const std::string& args, std::string& output) {
    const std::string command = "'" + bin + "' " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    output.clear();
    while ((n = std::fread(buf, 1, sizeof(buf), pipe)) > 0) output.append(buf, n);
    // pclose waits for the program and returns a wait status, not the exit code, which has to be
    // extracted from it.
    return WEXITSTATUS(::pclose(pipe));
  };
  std::string output;
  const std::string base = "--content '" + f.content().string() + "' --out '" + f.out().string() + "' --builtin '" +
                           FixtureBuiltin().string() + "'";
  ASSERT_EQ(run(base, output), 0) << output;
  // No key is passed in `base`, so this expects the program to announce that it signs with the
  // development key.
  EXPECT_NE(output.find("DEVELOPMENT key"), std::string::npos) << output;
  EXPECT_NE(output.find("4 added"), std::string::npos) << output;
  EXPECT_EQ(output.find("\033["), std::string::npos) << "no progress line when stderr is not a terminal";
  // The second run publishes into the same folder, so the edited roster must be reported as a
  // change to chars.
  Write(f.content() / "chars/roster.bytes", "ace\n");
  ASSERT_EQ(run(base, output), 0) << output;
  EXPECT_NE(output.find("  ~ chars"), std::string::npos) << output;
  // The manifest still lists the deleted asset, so the program must exit with 1 and name the file.
  fs::remove(f.content() / "chars/roster.bytes");
  EXPECT_EQ(run(base, output), 1);
  EXPECT_NE(output.find("roster.bytes"), std::string::npos) << output;
}

}  // namespace

namespace {

// content/packaged is committed; it must be what publishing content/remote gives today.
TEST(PackagedContentTest, MatchesAFreshPublicationOfTheRemoteContent) {
  const fs::path content = fs::path(ZEPH_SOURCE_DIR) / "content";
  if (!fs::exists(content / "packaged"))
    GTEST_SKIP() << "no content/packaged yet; make it with: zeph-publish --out DIR --packaged content/packaged";
  testsupport::TempDir dir;
  tools::PublishOptions options;
  options.content = content / "remote";
  options.out = dir.path() / "out";
  options.packaged = dir.path() / "packaged";
  options.key = DevKey();
  options.builtin = content / "builtin";
  // A fixed time does no harm here: it belongs to the version record, and only the packaged copies
  // are compared below.
  options.published = "2000-01-01T00:00:00Z";
  tools::PublishReport report;
  std::string error;
  ASSERT_TRUE(tools::Publish(options, report, error)) << error;
  const auto fresh = TreeOf(dir.path() / "packaged");
  const auto committed = TreeOf(content / "packaged");
  // The two loops cover both directions: this one finds files that are absent or stale in the
  // committed copy, the second finds leftovers that are no longer published.
  for (const auto& [path, bytes] : fresh) {
    auto it = committed.find(path);
    // This has to stop the test, because the next line dereferences the iterator. The bytes are
    // then compared inside EXPECT_TRUE, so a mismatch prints the message and not the binary
    // contents.
    ASSERT_NE(it, committed.end()) << "content/packaged lacks " << path << "; publish again with --packaged";
    EXPECT_TRUE(it->second == bytes) << "content/packaged/" << path << " is stale; publish again with --packaged";
  }
  for (const auto& [path, bytes] : committed)
    EXPECT_TRUE(fresh.count(path)) << "content/packaged/" << path << " is no longer published";
}

}  // namespace
