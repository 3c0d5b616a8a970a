// The plain records of the update: size texts, the task set's order, task records and their pool,
// the resource list's reading, and the checks of names and bundle bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "framework/core/update/asset_bundle_download_info.h"
#include "framework/core/update/asset_bundle_version.h"
#include "framework/core/update/cal_res_total_size.h"
#include "framework/core/update/download_task_item_pool.h"
#include "framework/core/update/download_task_skip_list.h"
#include "platform/io/hashes.h"

namespace {

using namespace framework;

// Checks the small values and containers the update is built on, with input made in memory and no
// server or files. Several tests walk a table of inputs and expected results and print the input
// that failed. The queue tests build records with Task and read them back by priority and file
// name. The pool test follows one record through being filled, returned and taken again. The list
// tests run JSON through Parse, while the entry tests set the fields by hand and ask for a name or
// content problem.
TEST(CalResTotalSize, UnitBoundariesUseIntegerDivision) {
  // The unit changes only above 1024, so 1024 stays in bytes while 1025 / 1024 gives 1k, and 2047
  // still truncates to 1k. The last case stays in M however large it is: 3 * 2^40 / 2^20 =
  // 3145728.
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0B"},          {1, "1B"},         {1024, "1024B"},      {1025, "1k"},        {2047, "1k"},
      {1048576, "1024k"}, {1048577, "1M"},   {5 * 1048576 + 7, "5M"}, {int64_t{3} << 40, "3145728M"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(CalResTotalSize(bytes), text) << bytes;
}

// The id becomes the last URL segment, which SetUrl copies into FileName, so a popped record still
// tells when it was inserted.
std::unique_ptr<DownloadTaskItem> Task(int priority, int id) {
  auto item = std::make_unique<DownloadTaskItem>();
  item->downloadPriority = priority;
  item->SetUrl("http://h/" + std::to_string(id));
  return item;
}

TEST(DownloadTaskSkipList, HighestPriorityFirstAndEqualsInArrivalOrder) {
  // A reference order from a stable sort over many random inserts, with many ties.
  std::mt19937 random(7);
  // Seven priorities over 3000 inserts leave hundreds of ties per priority, so the order among
  // equals is really exercised.
  std::uniform_int_distribution<int> priority(-3, 3);
  DownloadTaskSkipList set;
  std::vector<std::pair<int, int>> reference;
  for (int id = 0; id < 3000; ++id) {
    const int p = priority(random);
    set.Insert(Task(p, id));
    reference.emplace_back(p, id);
  }
  // The comparison looks at the priority alone. Stability keeps equal priorities in id order,
  // which is arrival order; std::sort would not promise that.
  std::stable_sort(reference.begin(), reference.end(), [](auto& a, auto& b) { return a.first > b.first; });
  ASSERT_EQ(set.size(), reference.size());
  for (const auto& [p, id] : reference) {
    auto item = set.PopFirst();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->downloadPriority, p);
    EXPECT_EQ(item->FileName, std::to_string(id));
  }
  EXPECT_TRUE(set.empty());
  // Popping an empty set yields null instead of failing.
  EXPECT_EQ(set.PopFirst(), nullptr);
}

// All priorities are equal, so each round must come out in insertion order. Later rounds would
// show any link left over from records already popped.
TEST(DownloadTaskSkipList, RefillsAfterRunningEmpty) {
  DownloadTaskSkipList set;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 50; ++i) set.Insert(Task(0, i));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(set.PopFirst()->FileName, std::to_string(i));
    EXPECT_EQ(set.First(), nullptr);
  }
}

TEST(DownloadTaskItem, UrlSetsFileNameToLastSegment) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://h/ZEPH/AssetBundles/1/Windows/icons$abc.dat", "icons$abc.dat"},
      {"http://h/a/version.bytes?x=1#y", "version.bytes"},
      {"plain", "plain"},
      {"http://h/dir/", ""},
  };
  // The name ends before the query or fragment: version.bytes?x=1#y gives version.bytes. Text
  // without a slash is taken whole, and a trailing slash gives an empty name.
  for (const auto& [url, name] : cases) {
    DownloadTaskItem item;
    item.SetUrl(url);
    EXPECT_EQ(item.FileName, name) << url;
    EXPECT_EQ(item.Stage, DownloadTaskStage::Ready);
  }
}

TEST(DownloadTaskItemPool, StartsWithHundredAndHandsBackClearedRecords) {
  DownloadTaskItemPool pool;
  EXPECT_EQ(pool.freeCount(), 100u);
  std::vector<std::unique_ptr<DownloadTaskItem>> taken;
  for (int i = 0; i < 101; ++i) taken.push_back(pool.Take());  // one past the pool: made fresh
  EXPECT_EQ(pool.freeCount(), 0u);
  EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), [](auto& item) { return item != nullptr; }));
  // The extra record joins the pool too, so the free count ends at 101 and not at the starting
  // 100.
  for (auto& item : taken) pool.Return(std::move(item));
  // A null return must not be counted, or a later Take could hand out null.
  pool.Return(nullptr);
  EXPECT_EQ(pool.freeCount(), 101u);

  auto item = pool.Take();
  // The raw pointer only identifies the record after its ownership has moved back to the pool.
  DownloadTaskItem* record = item.get();
  item->SetUrl("http://h/x");
  item->downloadPriority = 5;
  item->Stage = DownloadTaskStage::Complete;
  item->UserData = ObjectRef::Of(1);
  pool.Return(std::move(item));
  auto again = pool.Take();
  // The record returned last must come out first. Without this check, the lines below could be
  // looking at a record that was never filled in.
  ASSERT_EQ(again.get(), record);
  EXPECT_TRUE(again->Url().empty());
  EXPECT_TRUE(again->FileName.empty());
  EXPECT_EQ(again->downloadPriority, 0);
  EXPECT_EQ(again->Stage, DownloadTaskStage::Ready);
  EXPECT_FALSE(again->UserData);
}

// An empty list does not replace a stored one, and each path type keeps its own list, so
// gameingLoad stays empty here.
TEST(AssetBundleDownloadInfo, EmptyListLeavesTheStoredOne) {
  AssetBundleDownloadInfo info;
  AssetBundleVersionItem a;
  a.ItemName = "a";
  info.SetDownloadList(AssetPathType::persisent, {a});
  info.SetDownloadList(AssetPathType::persisent, {});
  ASSERT_EQ(info.GetDownloadList(AssetPathType::persisent).size(), 1u);
  EXPECT_TRUE(info.GetDownloadList(AssetPathType::gameingLoad).empty());
}

// Unknown members are skipped both at the top level and inside an entry, even when they hold
// nested arrays and objects.
TEST(AssetBundleVersion, ReadsEntriesAndSkipsUnknownMembers) {
  const char* text = R"({"Count": 2, "VersionNubmer": "7", "extra": {"deep": [1, {"x": null}]},
    "AssetBundleVersionItems": [
      {"ItemName": "icons", "MD5": "0123456789abcdef0123456789abcdef", "AssetPathType": 0, "size": 12,
       "AssetsList": ["icons/icon_mapping.json"], "future": [true, 1.5]},
      {"ItemName": "lang", "MD5": "ffffffffffffffffffffffffffffffff", "SHA256": "ab", "AssetPathType": 1,
       "size": 3000000000, "AssetsList": []}]})";
  std::string error;
  auto list = AssetBundleVersion::Parse(text, &error);
  ASSERT_TRUE(list) << error;
  EXPECT_EQ(list->Count, 2);
  EXPECT_EQ(list->VersionNubmer, "7");
  ASSERT_EQ(list->AssetBundleVersionItems.size(), 2u);
  const auto& icons = list->AssetBundleVersionItems[0];
  EXPECT_EQ(icons.ItemName, "icons");
  EXPECT_EQ(icons.AssetPathType, AssetPathType::persisent);
  EXPECT_EQ(icons.size, 12);
  EXPECT_EQ(icons.AssetsList, std::vector<std::string>{"icons/icon_mapping.json"});
  // 3000000000 is above 2147483647, so this fails if the size passes through a signed 32-bit
  // integer.
  EXPECT_EQ(list->AssetBundleVersionItems[1].size, 3000000000);
  EXPECT_EQ(list->AssetBundleVersionItems[1].SHA256, "ab");

  // Writing and reading again must keep every compared field, including for the first entry, which
  // has no SHA256.
  auto again = AssetBundleVersion::Parse(list->ToJson());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->AssetBundleVersionItems, list->AssetBundleVersionItems);
}

TEST(AssetBundleVersion, RefusesTextThatIsNotAList) {
  // The cases cover a wrong top-level type, a missing or wrongly typed item list, entries lacking
  // a name, MD5 or path type, wrong member types, a negative size, a repeated item list and an
  // unclosed object.
  const std::vector<std::string> cases = {
      "",
      "not json",
      "[]",
      "42",
      R"({"Count": 1})",
      R"({"AssetBundleVersionItems": {}})",
      R"({"AssetBundleVersionItems": 3})",
      R"({"AssetBundleVersionItems": [1]})",
      R"({"AssetBundleVersionItems": [{"MD5": "x", "AssetPathType": 0}]})",
      R"({"AssetBundleVersionItems": [{"ItemName": "a", "AssetPathType": 0}]})",
      R"({"AssetBundleVersionItems": [{"ItemName": "a", "MD5": "x"}]})",
      R"({"AssetBundleVersionItems": [{"ItemName": 5, "MD5": "x", "AssetPathType": 0}]})",
      R"({"AssetBundleVersionItems": [{"ItemName": "a", "MD5": "x", "AssetPathType": "0"}]})",
      R"({"AssetBundleVersionItems": [{"ItemName": "a", "MD5": "x", "AssetPathType": 0, "size": -1}]})",
      R"({"AssetBundleVersionItems": [{"ItemName": "a", "MD5": "x", "AssetPathType": 0, "AssetsList": [1]}]})",
      R"({"AssetBundleVersionItems": [], "AssetBundleVersionItems": []})",
      R"({"AssetBundleVersionItems": [{"ItemName": "a", "MD5": "x", "AssetPathType": 0}])",
  };
  for (const auto& text : cases) {
    std::string error;
    EXPECT_FALSE(AssetBundleVersion::Parse(text, &error)) << text;
    // A refusal must also fill in the error text, since callers have nothing else to report.
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(AssetBundleVersionItem, NamesThatCannotBeFileNamesAreRefused) {
  const std::string md5(32, 'a');
  // The path given as a digest is exactly 32 characters long, so a length check alone would let it
  // through; its dots and slashes must fail as non-hex. The letter g is the first one past the hex
  // digits.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"icons", md5, true},
      {"desc_Loading", "0123456789ABCDEF0123456789abcdef", true},
      {"../evil", md5, false},
      {"a/b", md5, false},
      {"a\\b", md5, false},
      {"..", md5, false},
      {"", md5, false},
      {std::string("a\nb"), md5, false},
      {"icons", "../../../../etc/passwd0000000000", false},
      {"icons", std::string(31, 'a'), false},
      {"icons", std::string(32, 'g'), false},
      {std::string(200, 'n'), md5, false},  // the whole file name is too long
  };
  for (const auto& [name, digest, ok] : cases) {
    AssetBundleVersionItem item;
    item.ItemName = name;
    item.MD5 = digest;
    // NameProblem returns a value only when something is wrong, hence the negation before
    // comparing with ok.
    EXPECT_EQ(!item.NameProblem().has_value(), ok) << name << " " << digest;
  }
}

TEST(AssetBundleVersionItem, BytesMustMatchSizeAndHashes) {
  const std::string good = "bundle bytes";
  AssetBundleVersionItem item;
  item.ItemName = "b";
  item.MD5 = platform::Md5Hex(good);
  item.size = static_cast<int64_t>(good.size());
  // SHA256 is still empty here, so an entry without it is judged by size and MD5 alone.
  EXPECT_FALSE(item.ContentProblem(good));
  EXPECT_TRUE(item.ContentProblem("bundle bytez"));         // same size, other MD5
  EXPECT_TRUE(item.ContentProblem(good + "!"));             // longer than the size
  item.SHA256 = platform::Sha256Hex("something else");
  EXPECT_TRUE(item.ContentProblem(good));                   // MD5 right, SHA-256 wrong
  item.SHA256 = platform::Sha256Hex(good);
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (auto& c : item.MD5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(item.ContentProblem(good));                  // hex case does not matter
}

}  // namespace
