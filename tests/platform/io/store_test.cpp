#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/io/atomic_file.h"
#include "platform/io/packaged_files.h"
#include "platform/io/safe_name.h"
#include "platform/io/store_write_batch.h"
#include "platform/io/writable_store.h"
#include "tests/platform/io/write_order_log.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::WritableStore;

TEST(WritableStoreTest, WriteReadReplaceDelete) {
  testsupport::TempDir dir;
  WritableStore store(dir.path());
  std::string error;
  ASSERT_TRUE(store.Write("AssetBundles/Windows/a$1.dat", "one", &error)) << error;
  EXPECT_TRUE(store.Exists("AssetBundles/Windows/a$1.dat"));
  EXPECT_EQ(store.ReadAll("AssetBundles/Windows/a$1.dat"), "one");
  ASSERT_TRUE(store.Write("AssetBundles/Windows/a$1.dat", "two-two"));
  EXPECT_EQ(store.ReadAll("AssetBundles/Windows/a$1.dat"), "two-two");
  EXPECT_FALSE(store.ReadAll("AssetBundles/Windows/a$1.dat", 3).has_value()) << "over the read cap";
  EXPECT_FALSE(store.ReadAll("missing").has_value());
  // No temporary file is left beside the target.
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path() / "AssetBundles/Windows")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  // The same bytes again leave the file as it is (no new file, no flush); other bytes replace it.
  const auto inode = [&] {
    struct stat st {};
    ::stat((dir.path() / "AssetBundles/Windows/a$1.dat").c_str(), &st);
    return st.st_ino;
  };
  const auto before = inode();
  ASSERT_TRUE(store.Write("AssetBundles/Windows/a$1.dat", "two-two"));
  EXPECT_EQ(inode(), before);
  ASSERT_TRUE(store.Write("AssetBundles/Windows/a$1.dat", "two-TWO"));
  EXPECT_EQ(store.ReadAll("AssetBundles/Windows/a$1.dat"), "two-TWO");
  ASSERT_TRUE(store.Delete("AssetBundles"));
  EXPECT_FALSE(store.Exists("AssetBundles"));
  EXPECT_TRUE(store.Delete("AssetBundles")) << "deleting what is gone is a success";
}

TEST(WritableStoreTest, RefusesPathsThatLeaveTheRoot) {
  testsupport::TempDir dir;
  // The root is one level below the temporary folder, so "../outside" would land where the last
  // check can see it.
  WritableStore store(dir.path() / "data");
  // Some of these, such as "./a" and "a//b", would stay inside the root; they are refused as well
  // because a path must be in its plain form.
  for (const char* bad : {"", "/etc/passwd", "../outside", "a/../../outside", "a//b", "./a", "a\\..\\b", "a/."}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(store.Write(bad, "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(store.Delete(bad, &error));
    EXPECT_FALSE(store.Exists(bad));
    EXPECT_TRUE(store.FullPath(bad).empty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "outside"));
}

// A child rewrites one file in a loop, switching between two large contents, and is killed with
// SIGKILL at a random moment; the file must then hold one of the two contents in full.
TEST(WritableStoreTest, KillBetweenWritesLeavesOldOrNewNeverTorn) {
  testsupport::TempDir dir;
  const std::string a(2 << 20, 'a');
  const std::string b(3 << 20, 'b');
  WritableStore store(dir.path());
  ASSERT_TRUE(store.Write("state/file.bin", a));
  for (int round = 0; round < 6; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not leave this loop: SIGKILL ends it, so it runs no destructor that would
    // delete the shared folder and no further test code.
    if (child == 0) {
      WritableStore own(dir.path());
      for (int i = 0;; ++i) own.Write("state/file.bin", i % 2 ? a : b);
    }
    ::usleep(20000 + round * 7000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for, so nobody is writing now. The contents differ in length as
    // well as letter, 2 MiB against 3 MiB, so a mixture of the two cannot pass for either.
    auto now = store.ReadAll("state/file.bin");
    ASSERT_TRUE(now.has_value());
    EXPECT_TRUE(*now == a || *now == b) << "torn file of " << now->size() << " bytes";
  }
  // What the killed writers left behind goes at the next start; the file and the temporary of a
  // process still running stay.
  const std::string mine = "file.bin.tmp." + std::to_string(::getpid()) + ".1";
  // The name carries this process's own id, which marks the temporary as belonging to a live
  // writer, so the cleanup has to keep it. Those named after killed children have to go.
  std::ofstream(dir.path() / "state" / mine) << "in progress";
  store.RemoveStaleTemporaries();
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "state")) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"file.bin", mine}));
  // Both contents are a whole number of MiB, so any remainder would mean that the cleanup had
  // damaged the file.
  EXPECT_EQ(store.ReadAll("state/file.bin")->size() % (1 << 20), 0u);
}

// The files below `folder`, none when it was never made (a child killed before its first commit).
std::set<std::string> FilesUnder(const std::filesystem::path& folder) {
  std::set<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.insert(std::filesystem::relative(entry.path(), folder).string());
  return names;
}

TEST(StoreWriteBatchTest, FilesAppearAtCommitAndAnUncommittedBatchLeavesNothing) {
  testsupport::TempDir dir;
  WritableStore store(dir.path());
  ASSERT_TRUE(store.Write("AssetBundles/old.dat", "old"));
  {
    platform::StoreWriteBatch batch(store, {.maxFiles = 2, .maxBytes = 1 << 20});
    std::string error;
    ASSERT_TRUE(batch.Add("AssetBundles/old.dat", "replaced", &error)) << error;
    EXPECT_FALSE(batch.full());
    ASSERT_TRUE(batch.Add("AssetBundles/Windows/new.dat", "new", &error)) << error;
    EXPECT_TRUE(batch.full());
    // The batch is already full, yet the error must speak of the path. The refused file must not
    // be counted either: the commit below returns just the two good ones.
    EXPECT_FALSE(batch.Add("../outside", "x", &error));
    EXPECT_NE(error.find("refused path"), std::string::npos) << error;
    // Nothing is visible before the commit.
    EXPECT_EQ(store.ReadAll("AssetBundles/old.dat"), "old");
    EXPECT_FALSE(store.Exists("AssetBundles/Windows/new.dat"));
    const auto outcome = batch.Commit();
    EXPECT_TRUE(outcome.failed.empty());
    // Results come in the order of the Add calls, not sorted.
    EXPECT_EQ(outcome.committed, (std::vector<std::string>{"AssetBundles/old.dat", "AssetBundles/Windows/new.dat"}));
    EXPECT_EQ(batch.pendingFiles(), 0u);
    EXPECT_TRUE(batch.Commit().committed.empty()) << "an empty commit commits nothing";
    // Left uncommitted: removed with the batch.
    ASSERT_TRUE(batch.Add("AssetBundles/Windows/dropped.dat", "dropped"));
  }
  EXPECT_EQ(store.ReadAll("AssetBundles/old.dat"), "replaced");
  EXPECT_EQ(store.ReadAll("AssetBundles/Windows/new.dat"), "new");
  EXPECT_EQ(FilesUnder(dir.path()), (std::set<std::string>{"AssetBundles/old.dat", "AssetBundles/Windows/new.dat"}));
}

TEST(StoreWriteBatchTest, BackgroundCommitsEndInOrderWhileFilesAreAdded) {
  testsupport::TempDir dir;
  WritableStore store(dir.path());
  platform::StoreWriteBatch batch(store);
  std::vector<std::string> answered;
  auto take = [&](platform::StoreWriteBatch::Outcome outcome) {
    EXPECT_TRUE(outcome.failed.empty());
    answered.insert(answered.end(), outcome.committed.begin(), outcome.committed.end());
  };
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(batch.Add("b/" + std::to_string(round), std::string(1000, 'x')));
    batch.CommitInBackground();  // waits for the one before
    // May be empty while the commit is still running. Its outcome is then handed over by a later
    // call, so every file is reported once, whichever call collects it.
    if (auto done = batch.TakeFinished()) take(std::move(*done));
  }
  ASSERT_TRUE(batch.Add("b/last", "y"));
  // If the commit of b/2 is still in flight, this returns b/2 and then b/last, which keeps the
  // order of the whole list.
  take(batch.Commit());  // the one in flight, then the rest
  EXPECT_FALSE(batch.committing());
  EXPECT_FALSE(batch.TakeFinished().has_value());
  EXPECT_EQ(answered, (std::vector<std::string>{"b/0", "b/1", "b/2", "b/last"}));
  EXPECT_EQ(FilesUnder(dir.path() / "b"), (std::set<std::string>{"0", "1", "2", "last"}));
  {
    platform::StoreWriteBatch dropped(store);
    ASSERT_TRUE(dropped.Add("c/kept", "k"));
    dropped.CommitInBackground();
    ASSERT_TRUE(dropped.Add("c/never", "n"));
  }  // waits for its commit; the file added after it is not kept
  EXPECT_EQ(FilesUnder(dir.path() / "c"), (std::set<std::string>{"kept"}));
}

TEST(StoreWriteBatchTest, ARenameThatFailsIsReportedAndTheOthersAreCommitted) {
  testsupport::TempDir dir;
  WritableStore store(dir.path());
  platform::StoreWriteBatch batch(store);
  ASSERT_TRUE(batch.Add("a/one.dat", "1"));
  ASSERT_TRUE(batch.Add("a/two.dat", "2"));
  // A folder takes the place of the first file before the commit.
  std::filesystem::create_directories(dir.path() / "a/one.dat/inside");
  // Both Adds succeeded, so the clash shows up only here: a file cannot be renamed over a folder.
  // The failure must not stop the second file, and the temporary of the first must be gone
  // afterwards.
  const auto outcome = batch.Commit();
  ASSERT_EQ(outcome.failed.size(), 1u);
  EXPECT_EQ(outcome.failed[0].rel, "a/one.dat");
  EXPECT_NE(outcome.failed[0].error.find("a/one.dat"), std::string::npos) << outcome.failed[0].error;
  EXPECT_EQ(outcome.committed, std::vector<std::string>{"a/two.dat"});
  EXPECT_EQ(FilesUnder(dir.path() / "a"), (std::set<std::string>{"two.dat"}));
}

// A child commits numbered files in batches of five, each file a self-describing content, and is
// killed at a random moment: every file under its final name is complete, they are the first n of
// the sequence, and the next launch removes what the child left half-written.
TEST(StoreWriteBatchTest, AKillLeavesCompleteFilesOrNone) {
  testsupport::TempDir dir;
  // The content follows from the number, so the parent can check a file knowing just its name:
  // file 2 is 64 KiB of 'c'.
  auto content = [](int i) { return std::string(64 << 10, static_cast<char>('a' + i % 26)); };
  size_t committed = 0;
  for (int round = 0; round < 6; ++round) {
    const auto folder = dir.path() / std::to_string(round);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      WritableStore own(folder);
      // Five files come to 320 KiB, far below the byte limit, so the file count alone decides when
      // the batch is full.
      platform::StoreWriteBatch batch(own, {.maxFiles = 5, .maxBytes = 1ull << 30});
      for (int i = 0;; ++i) {
        batch.Add("f/" + std::to_string(i), content(i));
        if (batch.full()) batch.Commit();
      }
    }
    ::usleep(15000 + round * 9000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    WritableStore store(folder);
    // Must run before the listing, or leftovers would be counted as committed files.
    store.RemoveStaleTemporaries();
    const auto names = FilesUnder(folder / "f");
    committed += names.size();
    // With n files found, they must be 0 to n - 1. n need not be a multiple of five, since the
    // kill can fall between two renames of one commit: 7 files means one full batch and two of the
    // next.
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      ASSERT_TRUE(names.count(std::to_string(i))) << "file " << i << " missing among " << names.size();
      EXPECT_EQ(store.ReadAll("f/" + std::to_string(i)), content(i)) << "torn file " << i;
    }
  }
  // Without this the test would pass even if each child died before committing anything.
  EXPECT_GT(committed, 0u) << "no kill came after a commit";
}

TEST(AtomicFileTest, FailureKeepsTheOldFile) {
  testsupport::TempDir dir;
  auto target = dir.path() / "keep.txt";
  ASSERT_TRUE(platform::WriteFileAtomic(target, "old", nullptr));
  // A folder in the way of the target: the rename fails and the temporary is removed.
  std::string error;
  // keep.txt is a regular file, so nothing can be created beneath it and the write has to fail
  // without touching it.
  EXPECT_FALSE(platform::WriteFileAtomic(dir.path() / "keep.txt" / "under", "new", &error));
  EXPECT_FALSE(error.empty());
  std::ifstream in(target);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "old");
}

// A power cut after a rename keeps the new name; only data flushed before it is sure to be there.
TEST(AtomicFileTest, EveryWriterFlushesTheDataBeforeTheRenameThatMakesItTheFile) {
  struct Case {
    const char* name;
    std::function<void(WritableStore&)> write;
  };
  const std::vector<Case> cases = {
      {"one file", [](WritableStore& store) { EXPECT_TRUE(store.Write("a/one.dat", std::string(5000, 'o'))); }},
      {"a batch",
       [](WritableStore& store) {
         platform::StoreWriteBatch batch(store);
         EXPECT_TRUE(batch.Add("b/one.dat", std::string(5000, '1')));
         EXPECT_TRUE(batch.Add("b/two.dat", std::string(5000, '2')));
         EXPECT_EQ(batch.Commit().committed.size(), 2u);
       }},
      {"a batch committed in the background",
       [](WritableStore& store) {
         platform::StoreWriteBatch batch(store);
         EXPECT_TRUE(batch.Add("c/one.dat", std::string(5000, '1')));
         batch.CommitInBackground();
         EXPECT_EQ(batch.Commit().committed.size(), 1u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    WritableStore store(dir.path());
    const iotest::WriteOrderLog log;
    c.write(store);
    EXPECT_GT(log.renames(), 0u);
    EXPECT_EQ(log.UnflushedRenames(), std::vector<std::string>{});
  }
}

TEST(PackagedFilesTest, IndexedOnceAndConfinedToItsRoot) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "pack/PreloadData");
  std::ofstream(dir.path() / "pack/PreloadData/a.bytes") << "module";
  std::ofstream(dir.path() / "secret") << "outside";
  platform::PackagedFiles files(dir.path() / "pack");
  EXPECT_FALSE(files.Exists("PreloadData/a.bytes")) << "nothing before Index()";
  files.Index();
  EXPECT_TRUE(files.Exists("PreloadData/a.bytes"));
  EXPECT_EQ(files.Read("PreloadData/a.bytes"), "module");
  // The file does exist one level above the root, so the refusal comes from the path and not from
  // its absence.
  EXPECT_FALSE(files.Read("../secret").has_value());
  // The index holds files; a folder's name is not found in it.
  EXPECT_FALSE(files.Exists("PreloadData"));
  // A file added after the index is not seen: the index is taken once.
  std::ofstream(dir.path() / "pack/late.bytes") << "late";
  files.Index();
  EXPECT_FALSE(files.Exists("late.bytes"));
}

TEST(SafeNameTest, PlainFileNamesAndDigests) {
  struct Case {
    std::string name;
    bool plain;
  };
  // Just the exact names "." and ".." are refused, so "..hidden" passes. Letters outside ASCII are
  // allowed, while separators and control characters, 0x7f included, are not. The length limit is
  // 200. The string with a NUL is given its length, 3, because a plain literal would end at "a"
  // and be a good name.
  const std::vector<Case> cases = {
      {"lang", true},       {"res_启动页面", true},     {"a$b.dat", true},  {"", false},
      {".", false},         {"..", false},              {"a/b", false},     {"a\\b", false},
      {"a\nb", false},      {std::string("a\0b", 3), false}, {"a\x7f", false},
      {std::string(200, 'x'), true}, {std::string(201, 'x'), false}, {"..hidden", true},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsPlainFileName(c.name), c.plain) << c.name;
  // Both letter cases count as hex. The others fail for one reason each: 31 characters, a 'g' at
  // the end, and a path that has the right length of 32 but the wrong characters.
  EXPECT_TRUE(platform::IsHexDigest("0123456789abcdefABCDEF0123456789", 32));
  EXPECT_FALSE(platform::IsHexDigest("0123456789abcdefABCDEF012345678", 32));
  EXPECT_FALSE(platform::IsHexDigest("0123456789abcdefABCDEF012345678g", 32));
  EXPECT_FALSE(platform::IsHexDigest("../../../../../../etc/passwd0000", 32));
}

}  // namespace
