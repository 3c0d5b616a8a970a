/*
 * Answers reads from the map values_ and writes each change to the map first and then to an SQLite
 * table through one prepared upsert. The constructor takes the lock file, then Open checks the
 * database, creates the table and has Load fill the map. If the store cannot be opened, db_ and
 * upsert_ stay null and the same methods work on the map alone. BeginChange and EndChange bracket
 * several writes in one SQL transaction, while before_ collects the old values that Undo needs.
 * mutex_ guards the map, the statement and the change state once the constructor is done.
 */
#include "engine/store/player_prefs.h"

#include <sqlite3.h>

#include <cstring>
#include <cstdio>
#include <system_error>

#include "engine/core/console.h"
#include "engine/store/file_lock.h"

namespace engine {

namespace {
// The value column has no declared type, so SQLite stores each value in the type it was bound
// with. Load relies on that when it compares the stored type with kind.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
// These numbers are stored in every row, so renumbering them would make existing files load
// wrongly or count as damaged.
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

// Appends to the file name itself and adds no separator: "prefs.db" with ".lock" gives
// "prefs.db.lock".
std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path p = file;
  p += std::string(suffix);
  return p;
}

// Takes the first free number: with .corrupt-1 and .corrupt-2 present it returns .corrupt-3, so
// earlier files are not overwritten. An empty path means the file system could not be asked, which
// SetAside treats as a failure.
std::filesystem::path AsideName(const std::filesystem::path& file) {
  std::error_code ec;
  for (int n = 1;; ++n) {
    auto p = WithSuffix(file, ".corrupt-" + std::to_string(n));
    if (!std::filesystem::exists(p, ec) && !ec) return p;
    if (ec) return {};
  }
}

// The library's words for a failure, with the system's when it has them ("disk I/O error: No
// space left on device").
std::string Cause(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (const int err = db ? sqlite3_system_errno(db) : 0; err != 0) text += std::string(": ") + std::strerror(err);
  return text;
}

// Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}
}  // namespace

PlayerPrefs::PlayerPrefs(const std::filesystem::path& file) : file_(file) {
  if (file_.empty()) return;
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  // The lock comes before any access to the database, because opening may rename the file and its
  // log.
  lock_ = std::make_unique<FileLock>(WithSuffix(file_, ".lock"));
  if (lock_->result() != FileLock::Result::Held) {
    Fail("PlayerPrefs: cannot open " + file_.string() + ": " +
         (lock_->result() == FileLock::Result::InUse ? "the data folder is in use by another process"
                                                     : lock_->error()) +
         "; values will not be kept");
    lock_.reset();
    return;
  }
  std::string cause;
  OpenResult result = Open(cause);
  // Only damage leads to a second attempt, and there is just one. If the file could not be moved,
  // the second Open meets it again and the store stays in memory.
  if (result == OpenResult::Damaged) {
    SetAside();
    result = Open(cause);
  }
  if (result != OpenResult::Opened) Fail("PlayerPrefs: cannot open " + file_.string() + ": " + cause + "; values will not be kept");
}

// The database is closed here, before the members are destroyed, so the lock file is still held
// during the close.
PlayerPrefs::~PlayerPrefs() { CloseDb(); }

// Also used by Open when it gives up half way. The pointers are set to null because a null upsert_
// tells Write to stay in memory and a null db_ makes persistent() false.
void PlayerPrefs::CloseDb() {
  // Statements first: a connection with a statement still prepared refuses to close.
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

std::string PlayerPrefs::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// Takes mutex_, which is not recursive, so it must be called without the lock. That is why Write,
// BeginChange and EndChange build their message inside the locked block and report it after the
// block ends.
void PlayerPrefs::Fail(std::string message) {
  Console::Error(message);
  std::lock_guard lock(mutex_);
  if (error_.empty()) error_ = std::move(message);
}

PlayerPrefs::OpenResult PlayerPrefs::Open(std::string& cause) {
  values_.clear();
  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The cause is read before CloseDb, since the message belongs to the connection. SQLite usually
  // hands back a connection even when opening fails, so that one has to be closed too.
  auto fail = [&](int code) {
    cause = Cause(db_, code);
    CloseDb();
    values_.clear();
    return IsDamage(code) ? OpenResult::Damaged : OpenResult::Unavailable;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db_, 1);
  // The lock file keeps other processes out; a short wait covers a reader still closing.
  sqlite3_busy_timeout(db_, 2000);
  // WAL with NORMAL sync: each commit is in the log file before the write returns, which a
  // killed process cannot undo; only a power loss could cost the last commits.
  if ((rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(rc);
  // A file that opens but whose pages are wrong (a truncated or overwritten store) is damage too.
  // The full check, because the quick one passes rows whose keys are out of order; the store is
  // small, so it costs little.
  sqlite3_stmt* check = nullptr;
  if ((rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &check, nullptr)) != SQLITE_OK) return fail(rc);
  rc = sqlite3_step(check);
  const auto* verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : nullptr;
  const bool intact = verdict && std::strcmp(verdict, "ok") == 0;
  // Copied because the verdict text is freed with the statement below.
  const std::string detail = verdict ? verdict : "";
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW) return fail(rc);
  // The check itself ran without an SQL error here, so the cause is taken from its verdict and not
  // from the connection.
  if (!intact) {
    cause = "integrity check failed: " + detail;
    CloseDb();
    return OpenResult::Damaged;
  }
  if ((rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  // Prepared after the schema has run, because preparing needs the table to exist.
  if ((rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1,
                               SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr)) != SQLITE_OK)
    return fail(rc);
  if (!Load()) {
    cause = "its rows are malformed";
    CloseDb();
    return OpenResult::Damaged;
  }
  return OpenResult::Opened;
}

// Runs with the connection already closed by Open.
void PlayerPrefs::SetAside() {
  const auto aside = AsideName(file_);
  std::error_code ec;
  if (!aside.empty()) std::filesystem::rename(file_, aside, ec);
  if (aside.empty() || ec) {
    Fail("PlayerPrefs: " + file_.string() + " is not a valid store and cannot be moved aside" +
         (ec ? ": " + ec.message() : std::string()));
    return;
  }
  // The log belongs to the damaged file: it travels with it, so that nothing is destroyed.
  for (const char* suffix : {"-wal", "-shm"}) {
    const auto side = WithSuffix(file_, suffix);
    if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, WithSuffix(aside, suffix), ec);
  }
  // Logged directly and not through Fail, so error() stays empty when the fresh store then opens.
  Console::Error("PlayerPrefs: " + file_.string() + " is not a valid store; moved aside to " + aside.string() +
                 " and starting empty");
}

bool PlayerPrefs::Load() {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) return false;
  int rc;
  bool wellFormed = true;
  while (wellFormed && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Read before the value is fetched, because a fetch that converts the value leaves its
    // reported type undefined.
    const int valueType = sqlite3_column_type(st, 2);
    // The key is used below as a C string, so one with a zero byte inside would be cut short and
    // could collide with another key. It is refused instead.
    if (!k || std::strlen(k) != static_cast<size_t>(sqlite3_column_bytes(st, 0)) ||
        sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
      wellFormed = false;
      break;
    }
    switch (sqlite3_column_int(st, 1)) {
      case kInt:
        wellFormed = valueType == SQLITE_INTEGER;
        values_[k] = sqlite3_column_int(st, 2);
        break;
      case kFloat:
        // An integer is accepted as well, and the read converts it: a stored 3 loads as 3.0f.
        wellFormed = valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER;
        values_[k] = static_cast<float>(sqlite3_column_double(st, 2));
        break;
      case kString: {
        wellFormed = valueType == SQLITE_TEXT;
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        values_[k] = std::string(v ? v : "");
        break;
      }
      default: wellFormed = false;
    }
  }
  sqlite3_finalize(st);
  // Only SQLITE_DONE means that every row was read. Any other code is a read error part way, and a
  // partial map is dropped.
  if (!wellFormed || rc != SQLITE_DONE) {
    values_.clear();
    return false;
  }
  return true;
}

template <class T>
T PlayerPrefs::Get(std::string_view key, T defaultValue) const {
  // The value is copied out while the lock is held, so no caller keeps a reference into the map.
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return defaultValue;
}

int PlayerPrefs::GetInt(std::string_view key, int d) const { return Get<int>(key, d); }
float PlayerPrefs::GetFloat(std::string_view key, float d) const { return Get<float>(key, d); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view d) const {
  return Get<std::string>(key, std::string(d));
}

std::map<std::string, std::string> PlayerPrefs::Entries() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) {
      out[key] = std::to_string(*i);
    } else if (const float* f = std::get_if<float>(&value)) {
      char text[32];
      // Nine significant digits are enough to tell any two floats apart: 0.1f gives 0.100000001.
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(*f));
      out[key] = text;
    } else {
      out[key] = std::get<std::string>(value);
    }
  }
  return out;
}

bool PlayerPrefs::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void PlayerPrefs::SetInt(std::string_view key, int value) { Write(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Write(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Write(key, std::string(value)); }

void PlayerPrefs::Write(std::string_view key, const Value& value) {
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // Only the first write of a key in a change is recorded. If a key holds 5 and the change
    // writes 6 and then 7, before_ keeps 5, and that is what Undo restores.
    if (changeDepth_ > 0 && before_.find(key) == before_.end())
      before_.emplace(std::string(key), it == values_.end() ? std::nullopt : std::optional<Value>(it->second));
    if (it == values_.end())
      values_.emplace(std::string(key), value);
    else
      it->second = value;
    writes_.fetch_add(1, std::memory_order_release);
    if (!upsert_) return;
    // SQLITE_STATIC makes SQLite use the caller's bytes without a copy. They outlive the step, and
    // the bindings are cleared before this method returns.
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const int* i = std::get_if<int>(&value)) {
      sqlite3_bind_int(upsert_, 2, kInt);
      sqlite3_bind_int(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      sqlite3_bind_int(upsert_, 2, kFloat);
      sqlite3_bind_double(upsert_, 3, *f);
    } else {
      const auto& s = std::get<std::string>(value);
      sqlite3_bind_int(upsert_, 2, kString);
      sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    const int rc = sqlite3_step(upsert_);
    // The statement is reset after success and failure alike, so that the next write can bind to
    // it again.
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_DONE) return;
    if (changeDepth_ > 0) changeFailed_ = true;
    failure = "PlayerPrefs: writing '" + std::string(key) + "' to " + file_.string() + " failed: " + Cause(db_, rc);
  }
  Fail(std::move(failure));
}

void PlayerPrefs::BeginChange() {
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    // The depth goes up even without a database, so Write still records old values and an
    // abandoned change can be undone in memory. Nested calls join the outermost transaction.
    if (changeDepth_++ > 0 || !db_) return;
    changeFailed_ = false;
    // IMMEDIATE asks for the write lock now, so a conflict shows here and not at the first write.
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    changeFailed_ = true;
    failure = "PlayerPrefs: cannot start a change in " + file_.string() + ": " + Cause(db_, rc);
  }
  Fail(std::move(failure));
}

// Moves the old values out of before_, so EndChange must clear it afterwards.
void PlayerPrefs::Undo() {
  if (before_.empty()) return;
  for (auto& [key, value] : before_) {
    if (value)
      values_.insert_or_assign(key, std::move(*value));
    else
      values_.erase(key);
  }
  // The count goes up here too, so that a reader who cached values during the change reads them
  // again.
  writes_.fetch_add(1, std::memory_order_release);
}

void PlayerPrefs::EndChange(bool commit) {
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    // Only the call that brings the depth back to 0 ends the change; an inner one, from 2 to 1,
    // returns here.
    if (--changeDepth_ > 0) return;
    if (!commit) Undo();
    before_.clear();
    if (!db_) return;
    // SQLite is asked because some errors, such as a full disk, can make it roll back by itself,
    // and a COMMIT or ROLLBACK would then fail.
    const bool inTransaction = sqlite3_get_autocommit(db_) == 0;
    if (commit && !changeFailed_ && inTransaction) {
      const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) return;
      failure = "PlayerPrefs: committing a change to " + file_.string() + " failed: " + Cause(db_, rc);
    } else if (commit && changeFailed_) {
      failure = "PlayerPrefs: a change to " + file_.string() + " was not kept";
    }
    // All or nothing: a change with a failed write leaves the file as it was before the change.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (!failure.empty()) Fail(std::move(failure));
}

}  // namespace engine
