// The device's gate on the road: which version records and roots of trust it admits, and which
// keys it starts from.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework/boot/game_main_settings.h"
#include "framework/boot/trust_root.h"
#include "framework/boot/update_trust.h"
#include "framework/core/frame_define.h"
#include "platform/io/ed25519.h"
#include "platform/io/utc_time.h"
#include "platform/io/writable_store.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using framework::TrustRoot;
using framework::UpdateTrust;
using Refusal = UpdateTrust::Refusal;

fs::path Key(char which) {
  return fs::path(ZEPH_SOURCE_DIR) / "tests/fixtures/keys" / (std::string("test_publisher_") + which + ".pem");
}
std::string Public(char which) { return *platform::Ed25519::PublicKeyOf(Key(which)); }
// One signature per line, each made over the same text by one key. An empty list gives an empty
// string, which is how the cases without a signature are made.
std::string Sign(std::string_view text, std::initializer_list<char> keys) {
  std::string sig;
  for (char k : keys) sig += *platform::Ed25519::Sign(Key(k), text) + "\n";
  return sig;
}

// Fills the fields directly, without the checks of TrustRoot::Parse, so a case can build whatever
// root it needs.
TrustRoot Root(int64_t version, int64_t threshold, std::initializer_list<char> keys) {
  TrustRoot r;
  r.version = version;
  r.threshold = threshold;
  for (char k : keys) r.keys.push_back(Public(k));
  return r;
}

// The fixed present of these tests. Expiry times in the cases are chosen around it, so the results
// do not depend on the machine's clock.
const std::time_t kNow = *platform::UtcTime::Parse("2026-06-01T00:00:00Z");

// A complete record for app version 1, valid until `expires`.
nlohmann::ordered_json Record(int64_t version, const std::string& expires = "2026-06-08T00:00:00Z") {
  nlohmann::ordered_json r;
  r["GameMainVersion"] = "1";
  r["ResVersion"] = "1";
  r["DBVersion"] = "1";
  // The hashes have the right length, 32 digits for MD5 and 64 for SHA-256, but belong to no file.
  // CheckRecord() is given only the text, its signatures and the app version.
  r["DBMD5"] = std::string(32, 'a');
  r["CodeVersion"] = "1";
  r["CodeMd5"] = std::string(32, 'b');
  r["CodeSha256"] = std::string(64, 'c');
  r["DBSha256"] = std::string(64, 'd');
  r["ResListSha256"] = std::string(64, 'e');
  r["Published"] = "2026-06-01T00:00:00Z";
  r["CodeSize"] = 10;
  r["CodeGzSize"] = 30;
  r["DBSize"] = 10;
  r["DBGzSize"] = 30;
  r["ResListSize"] = 10;
  r["ResListGzSize"] = 30;
  r["ManifestSha256"] = std::string(64, 'f');
  r["ManifestSize"] = 10;
  r["Expires"] = expires;
  // This number is what the floor is compared with; ResVersion, DBVersion and CodeVersion stay the
  // same for every record made here.
  r["RecordVersion"] = version;
  return r;
}

// Objects made with Make() within one test share one store, so building a second one acts as a
// restart of the process. The store is opened on the path of `dir`, which therefore has to be
// declared first.
class Trust : public testing::Test {
 protected:
  // The clock is passed as a function that reads `now` when it is called, not as a fixed time.
  UpdateTrust Make(TrustRoot anchor) { return UpdateTrust(std::move(anchor), store, [this] { return now; }); }
  testsupport::TempDir dir;
  platform::WritableStore store{dir.path()};
  std::time_t now = kNow;
};

TEST_F(Trust, AdmitsOnlyASignedCompleteFreshRecordOfThisAppNotBelowTheFloor) {
  // Each case spoils one thing in a record that is otherwise good, so that the refusal can be
  // traced to it. A record that expires exactly now is already expired.
  struct Case {
    const char* name;
    std::function<std::string(nlohmann::ordered_json&)> edit;  // answers the text served
    std::initializer_list<char> signers;
    Refusal refusal;
  } cases[] = {
      {"good", [](auto& r) { return r.dump(2); }, {'a'}, Refusal::None},
      {"signed by another key", [](auto& r) { return r.dump(2); }, {'b'}, Refusal::Unsigned},
      {"no signature", [](auto& r) { return r.dump(2); }, {}, Refusal::Unsigned},
      {"for app version 2", [](auto& r) { r["GameMainVersion"] = "2"; return r.dump(2); }, {'a'}, Refusal::Foreign},
      {"for app version 0", [](auto& r) { r["GameMainVersion"] = "0"; return r.dump(2); }, {'a'}, Refusal::Foreign},
      {"expired a second ago", [](auto& r) { r["Expires"] = "2026-05-31T23:59:59Z"; return r.dump(2); }, {'a'},
       Refusal::Expired},
      {"expires now", [](auto& r) { r["Expires"] = "2026-06-01T00:00:00Z"; return r.dump(2); }, {'a'}, Refusal::Expired},
      {"no CodeSha256", [](auto& r) { r.erase("CodeSha256"); return r.dump(2); }, {'a'}, Refusal::Incomplete},
      {"no DBSha256", [](auto& r) { r.erase("DBSha256"); return r.dump(2); }, {'a'}, Refusal::Incomplete},
      {"no size of the manifest", [](auto& r) { r.erase("ManifestSize"); return r.dump(2); }, {'a'}, Refusal::Incomplete},
      {"no version", [](auto& r) { r.erase("RecordVersion"); return r.dump(2); }, {'a'}, Refusal::Incomplete},
      {"no expiry", [](auto& r) { r.erase("Expires"); return r.dump(2); }, {'a'}, Refusal::Incomplete},
      {"expiry not a time", [](auto& r) { r["Expires"] = "next week"; return r.dump(2); }, {'a'}, Refusal::Malformed},
      {"CodeVersion ../x", [](auto& r) { r["CodeVersion"] = "../x"; return r.dump(2); }, {'a'}, Refusal::UnsafeName},
      {"ResVersion a/b", [](auto& r) { r["ResVersion"] = "a/b"; return r.dump(2); }, {'a'}, Refusal::UnsafeName},
      {"not a record", [](auto&) { return std::string("[1]"); }, {'a'}, Refusal::Malformed},
      {"below the floor", [](auto& r) { r["RecordVersion"] = 4; return r.dump(2); }, {'a'}, Refusal::Older},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir d;
    // A store for each case: a floor left behind by one case would otherwise decide the next.
    platform::WritableStore s(d.path());
    UpdateTrust trust(Root(0, 1, {'a'}), s, [this] { return now; });
    auto floor = Record(5);
    // Admitting version 5 first sets the floor to 5. The other cases also carry version 5, which
    // is still accepted, and only the one with 4 falls below.
    ASSERT_TRUE(trust.CheckRecord(floor.dump(2), Sign(floor.dump(2), {'a'}), "1").admitted());
    auto record = Record(5);
    // The edit comes before the signing. Signing first would make every edited record fail as
    // unsigned and hide the reason under test.
    const std::string text = c.edit(record);
    const auto verdict = trust.CheckRecord(text, Sign(text, c.signers), "1");
    EXPECT_EQ(verdict.refusal, c.refusal) << verdict.reason;
    EXPECT_EQ(verdict.admitted(), c.refusal == Refusal::None);
    if (c.refusal != Refusal::None) {
      // The reason starts with the fixed word of its refusal and a colon; the start-up tests
      // recognise refusals by that word.
      EXPECT_TRUE(verdict.reason.starts_with(std::string(UpdateTrust::RefusalWord(c.refusal)) + ": ")) << verdict.reason;
    }
  }
}

TEST_F(Trust, TheFloorRisesWithEveryAdmittedRecordAndOutlivesTheProcess) {
  {
    UpdateTrust trust = Make(Root(0, 1, {'a'}));
    const std::string text = Record(7).dump();
    ASSERT_TRUE(trust.CheckRecord(text, Sign(text, {'a'}), "1").admitted());
  }
  // The first object is gone, so the 7 can only come from the store. Version 6 is now too old,
  // while 7 itself is still admitted.
  UpdateTrust again = Make(Root(0, 1, {'a'}));
  EXPECT_EQ(again.recordFloor(), 7);
  const std::string older = Record(6).dump();
  EXPECT_EQ(again.CheckRecord(older, Sign(older, {'a'}), "1").refusal, Refusal::Older);
  const std::string same = Record(7).dump();
  EXPECT_TRUE(again.CheckRecord(same, Sign(same, {'a'}), "1").admitted()) << "the same version is taken again";
  // Other keys named in the settings: the state of the old ones is not used, the stored record is.
  store.Write(framework::FrameDefine::GAME_VERSION_NAME, Record(3).dump());
  // With key b as anchor the kept floor of 7 is passed over and the stored record's version, 3,
  // takes its place.
  EXPECT_EQ(Make(Root(0, 1, {'b'})).recordFloor(), 3);
}

TEST_F(Trust, ANewRootNeedsTheOldAndItsOwnThresholdAndTheNextVersion) {
  UpdateTrust trust = Make(Root(0, 1, {'a'}));
  // The cases run in order on one object and build on each other. The first four are refused and
  // leave root 0 in place, the fifth installs root 1 with keys b and c and threshold 2, and the
  // last two are judged against that root.
  struct Case {
    const char* name;
    TrustRoot next;
    // The signatures are counted once against the old root and once against the new. In the fourth
    // case a meets the old threshold of 1, but of b and c only b signed, one short of the new
    // root's 2. In the sixth a is enough for the new root, but b alone is one short of the old.
    std::initializer_list<char> signers;
    bool taken;
  } cases[] = {
      {"skips a version", Root(2, 1, {'b'}), {'a', 'b'}, false},
      {"signed by the new key only", Root(1, 1, {'b'}), {'b'}, false},
      {"signed by the old key only", Root(1, 1, {'b'}), {'a'}, false},
      {"threshold 2 of its own, one signs", Root(1, 2, {'b', 'c'}), {'a', 'b'}, false},
      {"old and new sign", Root(1, 2, {'b', 'c'}), {'a', 'b', 'c'}, true},
      {"then threshold 2 of the old, one signs", Root(2, 1, {'a'}), {'a', 'b'}, false},
      {"then both old sign", Root(2, 1, {'a'}), {'a', 'b', 'c'}, true},
  };
  for (const auto& c : cases) {
    const std::string text = c.next.ToJson();
    std::string why;
    EXPECT_EQ(trust.OfferRoot(text, Sign(text, c.signers), &why), c.taken) << c.name << ": " << why;
  }
  EXPECT_EQ(trust.root(), Root(2, 1, {'a'}));
  // A new object is given version 0 as its anchor and still answers root 2, which it finds in the
  // store.
  EXPECT_EQ(Make(Root(0, 1, {'a'})).root(), Root(2, 1, {'a'})) << "the root taken is kept";
  EXPECT_EQ(trust.NextRootName(), "TrustRoot_3.json");
  // In turn: no fields at all, a threshold higher than the number of keys, a key that is not well
  // formed, and an empty list of keys.
  for (const char* bad : {"{}", R"({"RootVersion": 1, "Threshold": 2, "Keys": ["8gXYl1XipWNRmDq736IUchNpsGwhSYjrFaMsMAqdTQA="]})",
                          R"({"RootVersion": 1, "Threshold": 1, "Keys": ["abc="]})", R"({"RootVersion": 1, "Threshold": 1, "Keys": []})"})
    EXPECT_FALSE(TrustRoot::Parse(bad)) << bad;
}

TEST_F(Trust, ARootThatRetiresTheKeyBehindTheFloorLiftsTheLockOut) {
  UpdateTrust trust = Make(Root(0, 1, {'a', 'b'}));
  // A record pushed far ahead with key b, which leaked.
  const std::string pushed = Record(1000000).dump();
  // The floor now stands at 1000000, and the publisher's real record, version 8, is refused as
  // older although a signed it.
  ASSERT_TRUE(trust.CheckRecord(pushed, Sign(pushed, {'b'}), "1").admitted());
  const std::string real = Record(8).dump();
  EXPECT_EQ(trust.CheckRecord(real, Sign(real, {'a'}), "1").refusal, Refusal::Older);
  const std::string root = Root(1, 1, {'a', 'c'}).ToJson();
  // Key a belongs to both roots and each has threshold 1, so the step is valid without b.
  ASSERT_TRUE(trust.OfferRoot(root, Sign(root, {'a', 'c'}), nullptr));
  // Key b is not in the new root, so the floor its record had set no longer holds and 8 is
  // admitted.
  EXPECT_TRUE(trust.CheckRecord(real, Sign(real, {'a'}), "1").admitted()) << "the publisher is back in";
  // The pushed version is far above 8, so it cannot be refused for age; what fails is its
  // signature.
  EXPECT_EQ(trust.CheckRecord(pushed, Sign(pushed, {'b'}), "1").refusal, Refusal::Unsigned) << "b is retired";
}

TEST(TrustAnchor, TheDevelopmentKeyOnlyInTheDevelopmentEnvironmentAndABadKeyIsNamed) {
  const fs::path content = fs::path(ZEPH_SOURCE_DIR) / "content";
  const std::string dev = framework::GameMainSettings::DevelopmentPublicKey(content);
  // With an empty development key, the cases that name it would no longer test what they say.
  ASSERT_FALSE(dev.empty());
  struct Case {
    const char* name;
    framework::GameMakeEnv env;
    std::vector<std::string> named;
    std::vector<std::string> trusted;
    // The text only has to appear somewhere in the notices; null means that there must be none.
    const char* notice;  // a word of the notice, or nothing
  } cases[] = {
      {"Dev, none named", framework::GameMakeEnv::Dev, {}, {dev}, nullptr},
      {"Make, none named", framework::GameMakeEnv::Make, {}, {}, "offline"},
      {"Make, the development key named", framework::GameMakeEnv::Make, {dev}, {}, "development key"},
      {"Make, the studio's key", framework::GameMakeEnv::Make, {Public('a')}, {Public('a')}, nullptr},
      {"malformed", framework::GameMakeEnv::Dev, {"not-a-key"}, {}, "not the base64 text"},
      {"one good, one malformed", framework::GameMakeEnv::Dev, {Public('a'), "abc="}, {Public('a')}, "abc="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    framework::GameMainSettings s;
    s.environment = c.env;
    s.contentRoot = content;
    s.trustedPublicKeys = c.named;
    std::vector<std::string> notices;
    const TrustRoot anchor = s.TrustAnchor(notices);
    // A release build does not trust the development key even in the Dev environment. The first
    // case then expects an empty list, and the other cases expect the same in both kinds of build.
    EXPECT_EQ(anchor.keys, framework::GameMainSettings::ReleaseBuild() && c.trusted == std::vector<std::string>{dev}
                               ? std::vector<std::string>{}
                               : c.trusted);
    EXPECT_EQ(anchor.version, 0);
    EXPECT_EQ(anchor.threshold, 1);
    if (!c.notice) {
      EXPECT_TRUE(notices.empty()) << notices.front();
    } else {
      ASSERT_FALSE(notices.empty());
      std::string all;
      // The notices are joined, so the test does not depend on which of them carries the text.
      for (const auto& n : notices) all += n + "\n";
      EXPECT_NE(all.find(c.notice), std::string::npos) << all;
    }
  }
}

}  // namespace
