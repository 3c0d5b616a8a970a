#pragma once
// Where the analytics stand-ins record what they are sent: one JSON object per line, each with the
// time it was recorded ("time", UTC, ISO 8601 with milliseconds), appended and flushed at once so
// that a killed process keeps every line written. Safe from any thread.
//
// The file does not grow without end: a line that would take it past maxBytes first moves it to
// "<file>.1" (and "<file>.1" to "<file>.2", …), keeping the last `keepFiles` full files; the oldest
// goes. Every file holds whole lines.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

class EventRecorder {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";

  struct Rotation {
    uint64_t maxBytes = 1 << 20;  // size of one file
    int keepFiles = 3;            // full files kept besides the one written
  };

  // Records into `file` (its folder is created); an empty path records nothing but still counts.
  // A file that cannot be opened is reported once on the error channel.
  void Open(const std::filesystem::path& file, Rotation rotation);
  void Open(const std::filesystem::path& file);
  void Close();

  // Adds "time" to the record and appends it.
  void Record(const nlohmann::ordered_json& record);

  // A secret as it may appear in a record or a log line: its length and last four characters.
  static std::string Masked(std::string_view secret);

  const std::filesystem::path& file() const { return file_; }
  uint64_t recorded() const;

  // The process-wide recorder of the analytics and attribution stand-ins; records nothing until
  // opened.
  static EventRecorder& Instance();

 private:
  mutable std::mutex mutex_;
  std::filesystem::path file_;
  void Rotate();

  std::ofstream out_;
  Rotation rotation_;
  uint64_t bytes_ = 0;  // size of the file being written
  uint64_t recorded_ = 0;
};

}  // namespace platform
