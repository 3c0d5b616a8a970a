#pragma once
// VersionDownload: brings the module and the database that an admitted version record names (those
// whose version differs from the stored record's) into the staging area of the installed sets
// (InstallSet), one request at a time. Each body is capped at the size the record signs for it (a
// fixed cap for a record without sizes), inflated no further than its signed size, and staged only
// when it hashes to the record's SHA-256 and MD5; the module is staged in its stored, disguised form.
// Nothing here touches the set in use: the caller stages the record and the resource update
// switches the whole set in, or the caller throws the staged files away.
//
// Main thread only; the completion runs on it, once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/boot/game_info_config.h"
#include "framework/core/update/download_task_data.h"
#include "platform/io/http_client.h"
#include "platform/io/writable_store.h"

namespace framework {

class RequestTaskQueueService;

class VersionDownload {
 public:
  // Caps when the record signs no sizes: the gzip body, and what it may inflate to.
  static constexpr uint64_t kMaxDownloadBytes = 64ull << 20;
  static constexpr uint64_t kMaxInflatedBytes = 256ull << 20;

  struct Outcome {
    // Files staged: "Hotfix.bytes", "RnDatabase.db".
    std::vector<std::string> staged;
    // Files that arrived but failed a check, with the reason.
    std::vector<std::pair<std::string, std::string>> refused;
    // The queue's error text when a file could not be fetched; empty when none.
    std::string error;
    bool whole() const { return refused.empty() && error.empty(); }
  };

  VersionDownload(platform::WritableStore& store, std::unique_ptr<platform::IHttpClient> client);
  ~VersionDownload();
  VersionDownload(const VersionDownload&) = delete;
  VersionDownload& operator=(const VersionDownload&) = delete;

  // Empties the staging area and fetches what differs under the remote root `root`; `done` runs
  // when the last file ends. False when nothing differs (then `done` is not called).
  bool Start(const std::string& root, const GameInfoConfig& remote, const GameInfoConfig& local,
             std::function<void(const Outcome&)> done);
  bool running() const;

 private:
  void Queue(const std::string& address, std::optional<int64_t> signedGzSize,
             void (VersionDownload::*complete)(DownloadTaskData&));
  void CodeComplete(DownloadTaskData& data);
  void DatabaseComplete(DownloadTaskData& data);
  // The inflated bytes when they pass the record's checks; none, with the file refused.
  std::optional<std::string> Checked(const std::string& fileName, std::string_view gz,
                                     const std::optional<std::string>& sha256, const std::optional<std::string>& md5,
                                     std::optional<int64_t> signedSize);
  // Stages checked bytes under a set's name; false, with the task failed, when they cannot be.
  bool Stage(DownloadTaskData& data, const std::string& fileName, std::string_view name, std::string_view bytes);

  platform::WritableStore& store_;
  std::unique_ptr<RequestTaskQueueService> queue_;
  GameInfoConfig remote_;
  Outcome outcome_;
  std::function<void(const Outcome&)> done_;
};

}  // namespace framework
