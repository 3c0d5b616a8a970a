/*
 * Appends each record as one timestamped JSON line to the open file, under a mutex shared by all
 * callers. Open picks the file and its limits, Record writes and tracks the size, and Rotate
 * shifts full files aside when the next line would not fit.
 */
#include "platform/analytics/event_recorder.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

#include "engine/core/console.h"

namespace platform {

namespace {

std::string UtcTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t t = system_clock::to_time_t(now);
  std::tm utc{};
  // Fills a local struct, unlike gmtime with its shared buffer; this runs outside the recorder's
  // lock.
  gmtime_r(&t, &utc);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return buf;
}

}  // namespace

void EventRecorder::Open(const std::filesystem::path& file, Rotation rotation) {
  std::lock_guard lock(mutex_);
  // Closing a stream that is not open sets its fail bit, which clear() removes.
  out_.close();
  out_.clear();
  file_ = file;
  rotation_ = rotation;
  bytes_ = 0;
  if (file_.empty()) return;
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  out_.open(file_, std::ios::app | std::ios::binary);
  if (!out_) {
    engine::Console::Error("analytics record file cannot be opened: " + file_.string());
    return;
  }
  // The file is opened for appending, so what earlier runs left in it counts towards maxBytes.
  const auto size = std::filesystem::file_size(file_, ec);
  bytes_ = ec ? 0 : size;
}

void EventRecorder::Open(const std::filesystem::path& file) { Open(file, Rotation{}); }

// Called with mutex_ held. With keepFiles 3: ".3" is removed, ".2" becomes ".3", ".1" becomes
// ".2", and the current file becomes ".1".
void EventRecorder::Rotate() {
  out_.close();
  out_.clear();
  std::error_code ec;
  auto numbered = [&](int n) {
    auto p = file_;
    p += "." + std::to_string(n);
    return p;
  };
  // Oldest first, so that a kill between two renames loses at most that oldest file.
  if (rotation_.keepFiles > 0) {
    std::filesystem::remove(numbered(rotation_.keepFiles), ec);
    for (int n = rotation_.keepFiles - 1; n >= 1; --n)
      if (std::filesystem::exists(numbered(n), ec)) std::filesystem::rename(numbered(n), numbered(n + 1), ec);
    std::filesystem::rename(file_, numbered(1), ec);
  } else {
    std::filesystem::remove(file_, ec);
  }
  out_.open(file_, std::ios::trunc | std::ios::binary);
  bytes_ = 0;
  if (!out_) engine::Console::Error("analytics record file cannot be opened: " + file_.string());
}

void EventRecorder::Close() {
  std::lock_guard lock(mutex_);
  out_.close();
  out_.clear();
  file_.clear();
}

void EventRecorder::Record(const nlohmann::ordered_json& record) {
  nlohmann::ordered_json line = {{"time", UtcTimestamp()}};
  for (const auto& [key, value] : record.items()) line[key] = value;
  // Invalid UTF-8 is replaced; the default handler would throw.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  ++recorded_;
  if (!out_.is_open()) return;
  // The 1 is the newline. With maxBytes 100 and 60 bytes written, a 39-byte text fits exactly and
  // a 40-byte one rotates. An oversized line still goes whole into an empty file.
  if (bytes_ > 0 && bytes_ + text.size() + 1 > rotation_.maxBytes) {
    Rotate();
    if (!out_.is_open()) return;
  }
  out_ << text << '\n';
  out_.flush();
  bytes_ += text.size() + 1;
}

std::string EventRecorder::Masked(std::string_view secret) {
  // Ten characters give six asterisks and the last four; eight or fewer are masked entirely.
  const size_t shown = secret.size() > 8 ? 4 : 0;
  return std::string(secret.size() - shown, '*') + std::string(secret.substr(secret.size() - shown));
}

uint64_t EventRecorder::recorded() const {
  std::lock_guard lock(mutex_);
  return recorded_;
}

EventRecorder& EventRecorder::Instance() {
  static EventRecorder* recorder = new EventRecorder();
  return *recorder;
}

}  // namespace platform
