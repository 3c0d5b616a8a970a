// The switch of installed sets over a real data folder, stopped at each side of its commit point
// the way a kill leaves it: the next Recover() shows the old set or the new one, whole.

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/core/update/install_set.h"
#include "platform/io/writable_store.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using framework::InstallSet;

class InstallSetTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& name : InstallSet::Names()) ASSERT_TRUE(store.Write(name, "old " + name));
  }
  // Stages a new record and module, as a version whose database and lists did not change.
  void StageNew() {
    set.Begin();
    ASSERT_TRUE(set.Stage(InstallSet::Names()[0], "new record"));
    ASSERT_TRUE(set.Stage(InstallSet::Names()[1], "new module"));
  }
  std::vector<std::string> InUse() const {
    std::vector<std::string> files;
    for (const auto& name : InstallSet::Names()) files.push_back(store.ReadAll(name).value_or("(none)"));
    return files;
  }
  std::vector<std::string> Old() const {
    std::vector<std::string> files;
    for (const auto& name : InstallSet::Names()) files.push_back("old " + name);
    return files;
  }
  std::vector<std::string> New() const {
    auto files = Old();
    files[0] = "new record";
    files[1] = "new module";
    return files;
  }
  fs::path Full(const std::string& rel) const { return store.FullPath(rel); }

  testsupport::TempDir dir;
  platform::WritableStore store{dir.path()};
  InstallSet set{store};
};

TEST_F(InstallSetTest, ACommitSwitchesTheStagedNamesAndKeepsTheOldSetWhole) {
  StageNew();
  ASSERT_TRUE(set.Commit());
  EXPECT_EQ(InUse(), New());
  EXPECT_TRUE(set.HasPrevious());
  for (const auto& name : InstallSet::Names()) EXPECT_EQ(set.ReadPrevious(name), "old " + name) << name;
  EXPECT_FALSE(fs::exists(Full(InstallSet::StagingPath(""))));

  // The same files staged again change nothing, and the previous set stays.
  StageNew();
  ASSERT_TRUE(set.Commit());
  EXPECT_EQ(InUse(), New());
  EXPECT_EQ(set.ReadPrevious(InstallSet::Names()[1]), "old " + InstallSet::Names()[1]);

  ASSERT_TRUE(set.RestorePrevious());
  EXPECT_EQ(InUse(), Old());
  EXPECT_FALSE(set.HasPrevious());
}

TEST_F(InstallSetTest, AKillBeforeTheJournalLeavesTheOldSetAndOneAfterItTheNewOne) {
  // Before the commit point: staged, the set in use linked aside, no journal.
  StageNew();
  for (const auto& name : InstallSet::Names()) {
    fs::create_directories(Full("UpdateSets/previous.new/" + name).parent_path());
    fs::create_hard_link(Full(name), Full("UpdateSets/previous.new/" + name));
  }
  EXPECT_FALSE(set.Recover());
  EXPECT_EQ(InUse(), Old());
  EXPECT_FALSE(fs::exists(Full("UpdateSets/previous.new")));
  EXPECT_FALSE(set.staged(InstallSet::Names()[0]));

  // After it, with the first step and one file of the switch done.
  StageNew();
  ASSERT_TRUE(store.Write("UpdateSets/previous/" + InstallSet::Names()[2], "older database"));
  for (const auto& name : InstallSet::Names()) {
    fs::create_directories(Full("UpdateSets/previous.new/" + name).parent_path());
    fs::create_hard_link(Full(name), Full("UpdateSets/previous.new/" + name));
  }
  ASSERT_TRUE(store.Write("UpdateSets/switch",
                          "previous\nput " + InstallSet::Names()[0] + "\nput " + InstallSet::Names()[1] + "\n"));
  fs::remove_all(Full("UpdateSets/previous"));
  fs::rename(Full("UpdateSets/previous.new"), Full("UpdateSets/previous"));
  fs::rename(Full(InstallSet::StagingPath(InstallSet::Names()[0])), Full(InstallSet::Names()[0]));
  EXPECT_TRUE(set.Recover());
  EXPECT_EQ(InUse(), New());
  for (const auto& name : InstallSet::Names()) EXPECT_EQ(set.ReadPrevious(name), "old " + name) << name;
  EXPECT_FALSE(fs::exists(Full("UpdateSets/switch")));
  EXPECT_FALSE(set.Recover()) << "nothing is left to do";
  EXPECT_EQ(InUse(), New());
}

TEST_F(InstallSetTest, NothingButTheSetsOwnNamesCanBeStaged) {
  for (const char* name : {"prefs.sqlite", "../outside", "AssetBundles/Windows/a$0.dat", "wenli_c.webp.good"})
    EXPECT_FALSE(set.Stage(name, "x")) << name;
}

}  // namespace
