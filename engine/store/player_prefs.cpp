#include "engine/store/player_prefs.h"

#include <sqlite3.h>

#include <cstdio>
#include <system_error>

#include "engine/core/console.h"

namespace engine {

namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

std::filesystem::path AsideName(const std::filesystem::path& file) {
  for (int n = 1;; ++n) {
    std::filesystem::path p = file;
    p += ".corrupt-" + std::to_string(n);
    if (!std::filesystem::exists(p)) return p;
  }
}
}  // namespace

PlayerPrefs::PlayerPrefs(const std::filesystem::path& file) : file_(file) {
  if (file_.empty()) return;
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  if (Open()) return;
  // Not a store we can read: keep the file for inspection and start afresh.
  const auto aside = AsideName(file_);
  Console::Error("PlayerPrefs: " + file_.string() + " is not a valid store; moved aside to " + aside.string() +
                 " and starting empty");
  std::filesystem::rename(file_, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) {
    auto side = file_;
    side += suffix;
    std::filesystem::remove(side, ec);
  }
  values_.clear();
  if (!Open()) {
    Console::Error("PlayerPrefs: cannot open " + file_.string() + "; values will not be kept");
  }
}

PlayerPrefs::~PlayerPrefs() {
  if (upsert_) sqlite3_finalize(upsert_);
  if (db_) sqlite3_close(db_);
}

bool PlayerPrefs::Open() {
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  // WAL with NORMAL sync: each commit is in the log file before the write returns, which a
  // killed process cannot undo; only a power loss could cost the last commits.
  const bool ok = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1,
                                     SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK;
  if (ok && Load()) return true;
  // Statements first: a connection with a statement still prepared refuses to close.
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
  return false;
}

bool PlayerPrefs::Load() {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (!k) continue;
    switch (sqlite3_column_int(st, 1)) {
      case kInt: values_[k] = sqlite3_column_int(st, 2); break;
      case kFloat: values_[k] = static_cast<float>(sqlite3_column_double(st, 2)); break;
      default: {
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        values_[k] = std::string(v ? v : "");
      }
    }
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    values_.clear();
    return false;
  }
  return true;
}

template <class T>
T PlayerPrefs::Get(std::string_view key, T defaultValue) const {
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
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), value);
  else
    it->second = value;
  if (!upsert_) return;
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
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE) Console::Error("PlayerPrefs: writing '" + std::string(key) + "' failed: " + sqlite3_errmsg(db_));
}

}  // namespace engine
