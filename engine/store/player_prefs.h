#pragma once
// The persistent key-value store: integers, floats and strings by key, in one SQLite file.
//
// Every write is committed before the call returns (WAL journal), so a process killed right after
// a write loses nothing; a change of several keys is written inside a PrefsTransaction, so a kill
// leaves all of it or none. Reads come from an in-memory copy loaded at open. A key holds one value
// of one kind; reading it as another kind gives the default. Main thread only (the analytics day
// bookkeeping may call it from an SDK thread; the store takes a lock for that).
//
// Only a file that is not a database, or that fails its integrity check at open, is moved aside.
// Any other failure (the folder in use by another process, a full disk, no permission) leaves the
// file untouched: the store then keeps values in memory only and says why in error().

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class FileLock;

class PlayerPrefs {
 public:
  // Opens (or creates) the store file, holding "<file>.lock" while open. A damaged file is moved
  // aside to "<file>.corrupt-<n>" with an error logged, and the store starts empty. An empty path
  // gives a store that lives in memory only.
  explicit PlayerPrefs(const std::filesystem::path& file = {});
  ~PlayerPrefs();
  PlayerPrefs(const PlayerPrefs&) = delete;
  PlayerPrefs& operator=(const PlayerPrefs&) = delete;

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  bool HasKey(std::string_view key) const;
  // Every key with its value as text (floats to full precision), in key order: for comparing stores.
  std::map<std::string, std::string> Entries() const;

  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  const std::filesystem::path& file() const { return file_; }
  // False when the file could not be opened; the store then works in memory only.
  bool persistent() const { return db_ != nullptr && !file_.empty(); }
  // The first failure to open or to write the file, naming the file and the cause; empty while
  // everything written has been kept.
  std::string error() const;
  // Counts the writes since the store was opened (a value written again unchanged counts too): a
  // reader may keep what it read while the count stays the same. Any thread.
  uint64_t writes() const { return writes_.load(std::memory_order_acquire); }

 private:
  friend class PrefsTransaction;
  using Value = std::variant<int, float, std::string>;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  enum class OpenResult { Opened, Damaged, Unavailable };

  OpenResult Open(std::string& cause);
  // Reads every row into memory; false (and nothing loaded) when a row is unreadable or malformed.
  bool Load();
  void CloseDb();
  void SetAside();
  void Write(std::string_view key, const Value& value);
  void Fail(std::string message);
  void BeginChange();
  void EndChange(bool commit);
  // Puts back what the abandoned change overwrote; called with the lock held.
  void Undo();
  template <class T>
  T Get(std::string_view key, T defaultValue) const;

  std::filesystem::path file_;
  std::unique_ptr<FileLock> lock_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  int changeDepth_ = 0;
  bool changeFailed_ = false;
  // What each key held before the change being made wrote it first (none: absent), so that a
  // change abandoned by an exception leaves memory as it leaves the file.
  std::unordered_map<std::string, std::optional<Value>, Hash, std::equal_to<>> before_;
  std::string error_;
  mutable std::mutex mutex_;
  std::atomic<uint64_t> writes_{0};  // raised under the lock, after the value has changed
  std::unordered_map<std::string, Value, Hash, std::equal_to<>> values_;
};

}  // namespace engine
