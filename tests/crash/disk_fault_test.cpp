// Faults of the disk under the framework's writes (the data folder's WritableStore): a read-only
// data folder, a full disk, a folder where a stored file was. Each write fails with an error that
// names the path, what was stored before stays as it was, and nothing crashes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/io/writable_store.h"
#include "tests/crash/scratch_mount.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kList = "AssetBundles/Windows/version.bytes";
constexpr const char* kBundle = "AssetBundles/Windows/icons$0123456789abcdef0123456789abcdef.dat";

#define EXPECT_NAMES_PATH(error, store, rel) \
  EXPECT_NE((error).find((store).FullPath(rel).string()), std::string::npos) << "error: " << (error)

// The files of a folder tree, by relative path.
std::vector<std::string> Files(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes `data` read-only after `fill` has written into it: a read-only tmpfs when this process may
// mount (root ignores file modes), else the modes of the folders.
class ReadOnlyData {
 public:
  explicit ReadOnlyData(fs::path data) : data_(std::move(data)) {}
  ~ReadOnlyData() {
    if (!mount_ && !data_.empty()) SetModes(0755);
  }
  // False with `why` when neither way is open.
  bool Prepare(std::string& why) {
    if (geteuid() != 0) return fs::create_directories(data_), true;
    mount_ = std::make_unique<crashtest::ScratchMount>();
    return mount_->Mount(data_, 1u << 20, why);
  }
  bool Freeze(std::string& why) {
    if (mount_) return mount_->SetReadOnly(true, why);
    SetModes(0555);
    return true;
  }

 private:
  void SetModes(mode_t mode) {
    chmod(data_.c_str(), mode);
    for (const auto& e : fs::recursive_directory_iterator(data_))
      if (e.is_directory()) chmod(e.path().c_str(), mode);
  }
  fs::path data_;
  std::unique_ptr<crashtest::ScratchMount> mount_;
};

TEST(DiskFaultTest, AReadOnlyDataFolderRefusesWritesAndKeepsWhatWasThere) {
  testsupport::TempDir dir;
  ReadOnlyData readOnly(dir.path() / "data");
  std::string why;
  if (!readOnly.Prepare(why)) GTEST_SKIP() << why;
  platform::WritableStore store(dir.path() / "data");
  ASSERT_TRUE(store.Write(kList, "the list"));
  ASSERT_TRUE(store.Write(kBundle, "the bundle"));
  ASSERT_TRUE(readOnly.Freeze(why)) << why;

  std::string error;
  EXPECT_FALSE(store.Write(kList, "a new list", &error));
  EXPECT_NAMES_PATH(error, store, kList);
  error.clear();
  EXPECT_FALSE(store.Write("PreloadData/new/wenli_b.dll", "a database", &error));
  EXPECT_NE(error.find((dir.path() / "data" / "PreloadData").string()), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(store.Delete(kBundle, &error));
  EXPECT_NAMES_PATH(error, store, kBundle);

  EXPECT_EQ(store.ReadAll(kList).value_or("(none)"), "the list");
  EXPECT_EQ(store.ReadAll(kBundle).value_or("(none)"), "the bundle");
  EXPECT_EQ(Files(dir.path() / "data"), (std::vector<std::string>{kBundle, kList}));
}

TEST(DiskFaultTest, AFullDiskRefusesTheWriteAndKeepsTheOldFileWithNoTemporaryLeft) {
  testsupport::TempDir dir;
  crashtest::ScratchMount disk;
  std::string why;
  if (!disk.Mount(dir.path() / "data", 64u << 10, why)) GTEST_SKIP() << why;
  platform::WritableStore store(dir.path() / "data");
  ASSERT_TRUE(store.Write(kList, "the list"));

  std::string error;
  EXPECT_FALSE(store.Write(kList, std::string(256u << 10, 'x'), &error));
  EXPECT_NAMES_PATH(error, store, kList);
  EXPECT_EQ(store.ReadAll(kList).value_or("(none)"), "the list");
  EXPECT_EQ(Files(dir.path() / "data"), std::vector<std::string>{kList});
  // The space of the failed write is free again.
  EXPECT_TRUE(store.Write(kBundle, std::string(16u << 10, 'y'), &error)) << error;
}

TEST(DiskFaultTest, AFolderWhereTheFileWasIsRefusedAndKept) {
  testsupport::TempDir dir;
  platform::WritableStore store(dir.path() / "data");
  ASSERT_TRUE(store.Write(kList, "the list"));
  fs::remove(store.FullPath(kList));
  fs::create_directories(store.FullPath(kList));
  ASSERT_TRUE(store.Write(std::string(kList) + "/inside", "someone's file"));

  std::string error;
  EXPECT_FALSE(store.Write(kList, "a new list", &error));
  EXPECT_NAMES_PATH(error, store, kList);
  EXPECT_FALSE(store.ReadAll(kList));
  EXPECT_EQ(store.ReadAll(std::string(kList) + "/inside").value_or("(none)"), "someone's file");
  EXPECT_EQ(Files(dir.path() / "data"), std::vector<std::string>{std::string(kList) + "/inside"});
}

}  // namespace
