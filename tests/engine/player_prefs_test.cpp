#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/console.h"
#include "engine/store/player_prefs.h"
#include "engine/store/prefs_transaction.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// How many of this process's file descriptors are open on the file.
int OpenDescriptors(const fs::path& file) {
  int n = 0;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    const fs::path target = fs::read_symlink(fd.path(), ec);
    if (!ec && target == file) ++n;
  }
  return n;
}

class PlayerPrefsTest : public testing::Test {
 protected:
  fs::path file() const { return dir.path() / "prefs.sqlite"; }
  testsupport::TempDir dir;
};

TEST_F(PlayerPrefsTest, AnAbsentKeyReadsAsTheDefault) {
  for (const fs::path& where : {fs::path{}, file()}) {
    SCOPED_TRACE(where.empty() ? "in memory" : "on disk");
    PlayerPrefs prefs(where);
    EXPECT_EQ(prefs.GetInt("Coins"), 0);
    EXPECT_EQ(prefs.GetInt("Coins", 7), 7);
    EXPECT_EQ(prefs.GetFloat("Volume"), 0.0f);
    EXPECT_EQ(prefs.GetString("Name"), "");
    EXPECT_FALSE(prefs.HasKey("Coins"));
    // A key holds one kind of value; read as another kind it gives the default.
    prefs.SetString("Coins", "many");
    EXPECT_TRUE(prefs.HasKey("Coins"));
    EXPECT_EQ(prefs.GetInt("Coins"), 0);
    EXPECT_EQ(prefs.persistent(), !where.empty());
  }
}

// A reader keeps what it read while the write count stands still, so every write must move it:
// of every kind, of an unchanged value, and inside a change.
TEST_F(PlayerPrefsTest, EveryWriteMovesTheWriteCount) {
  for (const fs::path& where : {fs::path{}, file()}) {
    SCOPED_TRACE(where.empty() ? "in memory" : "on disk");
    PlayerPrefs prefs(where);
    uint64_t seen = prefs.writes();
    const std::vector<std::function<void()>> writes = {
        [&] { prefs.SetInt("Coins", 3); },
        [&] { prefs.SetInt("Coins", 3); },
        [&] { prefs.SetFloat("Volume", 0.5f); },
        [&] { prefs.SetString("Name", "Ann"); },
        [&] {
          PrefsTransaction change(prefs);
          prefs.SetInt("Coins", 4);
        },
    };
    for (size_t i = 0; i < writes.size(); ++i) {
      SCOPED_TRACE(i);
      writes[i]();
      EXPECT_GT(prefs.writes(), seen);
      seen = prefs.writes();
    }
    prefs.GetInt("Coins");
    prefs.HasKey("Name");
    EXPECT_EQ(prefs.writes(), seen);
  }
}

TEST_F(PlayerPrefsTest, ValuesSurviveAReopen) {
  const std::string longText(10000, 'x');
  {
    PlayerPrefs prefs(file());
    ASSERT_TRUE(prefs.persistent());
    prefs.SetInt("Level", 3);
    prefs.SetInt("Level", 12);  // the last write wins
    prefs.SetInt("Negative", -2147483647 - 1);
    prefs.SetFloat("Volume", 0.35f);
    prefs.SetString("Name", "网球 player");
    prefs.SetString("Long", longText);
    prefs.SetString("Empty", "");
    prefs.SetInt("Changed kind", 1);
    prefs.SetFloat("Changed kind", 2.5f);
  }
  PlayerPrefs prefs(file());
  EXPECT_EQ(prefs.GetInt("Level"), 12);
  EXPECT_EQ(prefs.GetInt("Negative"), -2147483647 - 1);
  EXPECT_EQ(prefs.GetFloat("Volume"), 0.35f);
  EXPECT_EQ(prefs.GetString("Name"), "网球 player");
  EXPECT_EQ(prefs.GetString("Long"), longText);
  EXPECT_TRUE(prefs.HasKey("Empty"));
  EXPECT_EQ(prefs.GetString("Empty", "default"), "");
  EXPECT_EQ(prefs.GetFloat("Changed kind"), 2.5f);
  EXPECT_EQ(prefs.GetInt("Changed kind", -1), -1);
}

TEST_F(PlayerPrefsTest, AWriteJustBeforeTheProcessIsKilledIsKept) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child writes and reports, then waits to be killed: no destructor, no close, no exit.
    close(ready[0]);
    auto* prefs = new PlayerPrefs(file());
    prefs->SetInt("Coins", 1);
    prefs->SetInt("Coins", 250);
    prefs->SetString("Outfit", "Player_3");
    const char ok = prefs->persistent() ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_EQ(ok, 'y');

  PlayerPrefs prefs(file());
  EXPECT_EQ(prefs.GetInt("Coins"), 250);
  EXPECT_EQ(prefs.GetString("Outfit"), "Player_3");
}

// A child writes two keys of one change and is killed between them: the file holds neither; the
// writes of an earlier change are all there.
TEST_F(PlayerPrefsTest, AChangeKilledHalfwayLeavesNoneOfItsWrites) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    auto* prefs = new PlayerPrefs(file());
    {
      PrefsTransaction change(*prefs);
      prefs->SetInt("Diamonds", 30);
      {
        PrefsTransaction inner(*prefs);  // nested: commits with the outer one
        prefs->SetInt("Unlocked4", 1);
      }
    }
    new PrefsTransaction(*prefs);  // never ends
    prefs->SetInt("Diamonds", 0);
    const char ok = prefs->GetInt("Diamonds") == 0 ? 'y' : 'n';  // read back at once, in memory
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(ok, 'y');
  PlayerPrefs prefs(file());
  EXPECT_EQ(prefs.GetInt("Diamonds"), 30);
  EXPECT_EQ(prefs.GetInt("Unlocked4"), 1);
}

TEST_F(PlayerPrefsTest, AChangeLeftByAnExceptionIsNotKept) {
  {
    PlayerPrefs prefs(file());
    prefs.SetInt("Diamonds", 30);
    try {
      PrefsTransaction change(prefs);
      prefs.SetInt("Diamonds", 0);
      prefs.SetInt("PlayerUnlocked3", 1);
      throw std::runtime_error("purchase interrupted");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(prefs.error().empty());
    // What the store reads agrees with its file: the game does not go on with the abandoned value.
    EXPECT_EQ(prefs.GetInt("Diamonds"), 30);
    EXPECT_FALSE(prefs.HasKey("PlayerUnlocked3"));
    // The store is out of the abandoned change: a later write is its own, and stays.
    prefs.SetInt("Coins", 5);
  }
  PlayerPrefs reopened(file());
  EXPECT_EQ(reopened.GetInt("Diamonds"), 30);
  EXPECT_EQ(reopened.GetInt("Coins"), 5);
}

// A store whose pages are damaged past the header: it opens, but its rows cannot be read.
void DamageRows(const fs::path& p) {
  {
    PlayerPrefs prefs(p);
    for (int i = 0; i < 400; ++i) prefs.SetString("key" + std::to_string(i), std::string(200, 'v'));
  }
  // Fold the log into the main file so that the damage below is what a reader meets.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::string bytes = ReadAll(p);
  ASSERT_GT(bytes.size(), 16384u);
  for (size_t i = 4096 + 8; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
  WriteAll(p, bytes);
}

// A store whose rows all read back but whose keys are out of order: lookups by key miss them,
// and only the full integrity check sees it.
void SwapKeyOrder(const fs::path& p) {
  {
    PlayerPrefs prefs(p);
    prefs.SetString("key1", "first");
    prefs.SetString("key9", "second");
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::string bytes = ReadAll(p);
  const size_t first = bytes.find("key1"), second = bytes.find("key9");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  std::swap(bytes[first + 3], bytes[second + 3]);
  WriteAll(p, bytes);
}

TEST_F(PlayerPrefsTest, AnUnreadableStoreIsMovedAsideWithAnErrorAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  };
  const std::vector<Case> cases = {
      {"not a database at all", [](const fs::path& p) { WriteAll(p, "coins=250\nthis is not a database\n"); }},
      {"a database header over garbage",
       [](const fs::path& p) { WriteAll(p, std::string("SQLite format 3\0", 16) + std::string(5000, '\x7f')); }},
      {"a database with damaged rows", DamageRows},
      {"a database whose keys are out of order", SwapKeyOrder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir where;
    const fs::path store = where.path() / "prefs.sqlite";
    c.spoil(store);
    const std::string original = ReadAll(store);
    std::vector<std::string> errors;
    auto previous = Console::SetSink([&](LogChannel channel, std::string_view line) {
      if (channel == LogChannel::Error) errors.emplace_back(line);
    });
    {
      PlayerPrefs prefs(store);
      Console::SetSink(std::move(previous));
      EXPECT_TRUE(prefs.persistent());
      EXPECT_FALSE(prefs.HasKey("key1"));
      prefs.SetInt("Coins", 5);
    }
    const fs::path aside = where.path() / "prefs.sqlite.corrupt-1";
    ASSERT_TRUE(fs::exists(aside)) << "kept for inspection, not deleted";
    EXPECT_EQ(OpenDescriptors(aside), 0) << "the failed attempt left its connection open";
    // The attempt to open it may have touched the database header, never the rest.
    const std::string kept = ReadAll(aside);
    ASSERT_EQ(kept.size(), original.size());
    const size_t header = std::min<size_t>(100, kept.size());
    EXPECT_TRUE(kept.compare(header, std::string::npos, original, header, std::string::npos) == 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];
    PlayerPrefs reopened(store);
    EXPECT_EQ(reopened.GetInt("Coins"), 5) << "the fresh store works";
  }
}

// A child process that holds the store open until it is killed; returns once it holds it.
pid_t HoldOpen(const fs::path& store) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    auto* held = new PlayerPrefs(store);
    const char ok = held->persistent() ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  const bool held = read(ready[0], &ok, 1) == 1 && ok == 'y';
  close(ready[0]);
  return held ? holder : -1;
}

// A valid store that cannot be opened for a reason other than damage stays where it is, whole,
// and the error names the file and the cause.
TEST_F(PlayerPrefsTest, AValidStoreThatCannotBeOpenedIsLeftUntouched) {
  struct Case {
    const char* name;
    std::function<pid_t(const fs::path& store)> block;  // returns a process to kill afterwards, or 0
    const char* cause;
  };
  const std::vector<Case> cases = {
      // Root ignores permissions, so the store's log is made a folder instead.
      {"its log cannot be created",
       [](const fs::path& p) {
         fs::create_directory(fs::path(p) += "-wal");
         return pid_t{0};
       },
       "unable to open"},
      {"another process has the folder", HoldOpen, "in use by another process"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir where;
    const fs::path store = where.path() / "prefs.sqlite";
    {
      PlayerPrefs prefs(store);
      prefs.SetInt("Tournament", 4);
    }
    const std::string original = ReadAll(store);
    const pid_t holder = c.block(store);
    ASSERT_GE(holder, 0);
    std::vector<std::string> errors;
    auto previous = Console::SetSink([&](LogChannel channel, std::string_view line) {
      if (channel == LogChannel::Error) errors.emplace_back(line);
    });
    {
      PlayerPrefs prefs(store);
      Console::SetSink(std::move(previous));
      EXPECT_FALSE(prefs.persistent());
      EXPECT_FALSE(prefs.error().empty());
      prefs.SetInt("Tournament", 0);
      EXPECT_EQ(prefs.GetInt("Tournament"), 0) << "the game goes on in memory";
    }
    if (holder > 0) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    EXPECT_FALSE(fs::exists(where.path() / "prefs.sqlite.corrupt-1")) << "a valid store is never set aside";
    EXPECT_EQ(ReadAll(store), original);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(store.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.cause), std::string::npos) << errors[0];
    if (fs::is_directory(fs::path(store) += "-wal")) fs::remove(fs::path(store) += "-wal");
    EXPECT_EQ(PlayerPrefs(store).GetInt("Tournament"), 4) << "nothing was lost";
  }
}

// Damage that still opens (a truncated file, overwritten bytes) is found at open: the store either
// loads every key it held or moves the file aside; it never starts with part of the keys.
TEST_F(PlayerPrefsTest, DamageThatStillOpensIsFoundAtOpen) {
  constexpr int kKeys = 300;
  const fs::path pristine = dir.path() / "pristine.sqlite";
  {
    PlayerPrefs prefs(pristine);
    PrefsTransaction change(prefs);
    for (int i = 0; i < kKeys; ++i) prefs.SetInt("key" + std::to_string(i), i);
  }
  const std::string bytes = ReadAll(pristine);
  ASSERT_GT(bytes.size(), 8192u);
  auto previous = Console::SetSink([](LogChannel, std::string_view) {});
  std::mt19937 random(7);
  int partial = 0, setAside = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::string damaged = bytes;
    if (trial % 2 == 0) {
      damaged.resize(std::uniform_int_distribution<size_t>(100, bytes.size() - 1)(random));
    } else {
      const size_t at = std::uniform_int_distribution<size_t>(100, bytes.size() - 64)(random);
      for (size_t i = at; i < at + 32; ++i) damaged[i] = static_cast<char>(random());
    }
    testsupport::TempDir where;
    const fs::path store = where.path() / "prefs.sqlite";
    WriteAll(store, damaged);
    PlayerPrefs prefs(store);
    int present = 0;
    for (int i = 0; i < kKeys; ++i) present += prefs.HasKey("key" + std::to_string(i));
    if (fs::exists(where.path() / "prefs.sqlite.corrupt-1")) {
      ++setAside;
      EXPECT_EQ(present, 0);
    } else if (present != kKeys) {
      ++partial;
    }
  }
  Console::SetSink(std::move(previous));
  EXPECT_EQ(partial, 0) << "of 300 damaged stores, " << partial << " opened with keys missing";
  EXPECT_GT(setAside, 100);
}

TEST_F(PlayerPrefsTest, ASecondSpoiledStoreDoesNotReplaceTheFirstOneMovedAside) {
  WriteAll(file(), "first");
  auto previous = Console::SetSink([](LogChannel, std::string_view) {});
  { PlayerPrefs prefs(file()); }
  fs::remove(file());
  WriteAll(file(), "second");
  { PlayerPrefs prefs(file()); }
  Console::SetSink(std::move(previous));
  EXPECT_EQ(ReadAll(dir.path() / "prefs.sqlite.corrupt-1"), "first");
  EXPECT_EQ(ReadAll(dir.path() / "prefs.sqlite.corrupt-2"), "second");
}

}  // namespace
}  // namespace engine
