#pragma once
// The resource update: fetches the server's resource list and downloads the bundles it names that
// the device has neither stored nor packaged, one request at a time. The start files (kind 0) are
// downloaded before the game is entered and end with "EVENT_UPDATE_SUCCESS_ON_GAMESTART", even
// when some of them failed (those are fetched at a later launch); the play files (kind 2) on
// request.
//
// Nothing downloaded is stored before it is checked: a bundle must be no longer than its entry's
// "size" and match its MD5 (and its SHA-256 when the list gives one); it is then written
// atomically under its final name, so a stored file is always a good one. Checked bundles are
// committed to the store in batches, with one flush of the disk for many files: in the background
// when a batch is full or a quarter of a second after its first file, and at once when a download
// ends or stops and when the update is destroyed; a bundle counts as stored (storedFiles, the play
// download's per-file event) once its batch is committed. Names from the list that are not plain file names are refused
// before any request. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/event/event_item_handler.h"
#include "framework/core/update/asset_bundle_download_info.h"
#include "framework/core/update/asset_bundle_update_progress_info.h"
#include "framework/core/update/asset_bundle_version.h"
#include "framework/core/update/http_client_factory.h"
#include "framework/core/update/http_request_service.h"
#include "framework/core/update/request_task_queue_service.h"
#include "framework/core/update/res_update_settings.h"
#include "framework/core/update/signed_resources.h"
#include "platform/io/packaged_files.h"
#include "platform/io/store_write_batch.h"
#include "platform/io/timer_service.h"
#include "platform/io/writable_store.h"

namespace framework {

class AssetBundleResUpdate {
 public:
  using ProgressCallback = std::function<void(const AssetBundleUpdateProgressInfo&)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Where the update stands. A stop (Stopped: no list could be had or used) still ends the start
  // with "EVENT_UPDATE_SUCCESS_ON_GAMESTART", so that the game enters with what is stored and
  // packaged; lastError() says what failed.
  enum class Phase { Idle, FetchingList, StartDownload, StartDone, Stopped };

  // `packaged` may be null (nothing packaged). The store, the packaged files and the timers must
  // outlive the update. Making one settles the store's installed sets (InstallSet::Recover): a
  // switch a kill interrupted is completed, and files staged before it are thrown away.
  AssetBundleResUpdate(platform::WritableStore& store, const platform::PackagedFiles* packaged,
                       HttpClientFactory httpFactory = MakeDefaultHttpClient,
                       platform::TimerService& timers = platform::TimerService::Instance(),
                       ResUpdateSettings settings = {}, Clock clock = std::chrono::steady_clock::now);
  ~AssetBundleResUpdate();
  AssetBundleResUpdate(const AssetBundleResUpdate&) = delete;
  AssetBundleResUpdate& operator=(const AssetBundleResUpdate&) = delete;

  // Registers on "event_game_start_resources_update", which starts the start download.
  void Init();
  // Starts the update under the resource root `root`. A list or manifest that differs from what
  // `signedResources` (from the signed version record) says of it is refused: a refused list
  // stops the update as an unreadable one does, a refused manifest fails the start download. The
  // list and the manifest are staged with the version's other files (InstallSet) and switched in
  // at the end of a start download that has both; a stopped update throws the staged set away.
  void UpdateGameResources(std::string root, SignedResources signedResources = {});
  // Downloads the play files (kind 2) of the last list.
  void GameingDownload();
  // Kind 2 stops the play download. Every kind forgets the progress callback and stops the speed
  // timer.
  void StopDownload(AssetPathType kind);

  // "AssetBundles/{platform}/{ItemName}${MD5}.dat", relative to the writable store.
  static std::string GetFileLocalPath(const AssetBundleVersionItem& entry);
  // "{root}/{platform}/{ItemName}${MD5}.dat".
  std::string GetDownloadPath(const AssetBundleVersionItem& entry) const;
  // The entries of `kind`, in list order, that are neither stored nor packaged; entries with names
  // that cannot be file names are left out with an Error. Sets the download size of a non-empty
  // result.
  std::vector<AssetBundleVersionItem> CheckDownloadList(const std::vector<AssetBundleVersionItem>& entries,
                                                        AssetPathType kind);

  // Receives updateProgressInfo after every chunk; may be empty.
  ProgressCallback DownloadProgressCallback;

  AssetBundleDownloadInfo& downloadInfo() { return downloadInfo_; }
  const AssetBundleUpdateProgressInfo& updateProgressInfo() const { return updateProgressInfo_; }
  const std::optional<AssetBundleVersion>& serverVersion() const { return serverVersion_; }
  int64_t allBytesSize() const { return allBytesSize_; }
  int64_t useTimeSecond() const { return useTimeSecond_; }
  Phase phase() const { return phase_; }
  // Why the update stopped, or the start download's error text; empty otherwise.
  const std::string& lastError() const { return lastError_; }
  // Local paths of the bundles stored (committed) by this update, in the order they arrived.
  const std::vector<std::string>& storedFiles() const { return storedFiles_; }

 private:
  // How long a checked bundle may wait in the batch for others before it is committed.
  static constexpr double kCommitDelaySeconds = 0.25;

  void Stop(std::string reason);
  void OnListBody(std::string body);
  // The stored manifest is not the one the record names: it must be fetched.
  bool ManifestWanted() const;
  // Checks a downloaded manifest and stages it; the reason when it is refused.
  std::optional<std::string> StageManifest(std::string_view bytes);
  // At the end of the start download: switches to the staged set when it is whole, else throws it
  // away; the failure text, empty when none.
  std::string InstallStaged();
  void GameStartDownload();
  std::unique_ptr<RequestTaskQueueService> GetDownloadHandler(AssetPathType kind);
  void OnDownloadUpdateInfo(const DownloadUpdateInfo& info);
  void SingleAssetComplete(const std::string& address, DownloadTaskData& data, const ObjectRef& entry);
  void GameStartDownloadComplete(const std::optional<std::string>& error);
  void GameingDownloadComplete(const std::optional<std::string>& error);
  void StartSpeedTimer();
  void StopSpeedTimer();
  // Commits the checked bundles waiting in the batch and waits for a commit in flight; answers the
  // failures as one text (empty when none). `announce` false sends no per-file events (the update
  // is being destroyed).
  std::string CommitBundles(bool announce = true);
  // Counts the files of a commit as stored and announces the play files among them; answers the
  // failures as one text.
  std::string Publish(std::optional<platform::StoreWriteBatch::Outcome> outcome, bool announce);
  // While files wait in the batch or a commit is in flight, looks again after kCommitDelaySeconds.
  void ArmCommitTimer();
  static void JoinErrors(std::string& into, const std::string& more);
  // A download's error text with the failures of its bundles' commits added.
  std::optional<std::string> WithCommitErrors(const std::optional<std::string>& error);
  // Drops a queue outside of its own callbacks.
  void Retire(std::unique_ptr<RequestTaskQueueService> queue);

  platform::WritableStore& store_;
  const platform::PackagedFiles* packaged_;
  HttpClientFactory httpFactory_;
  platform::TimerService& timers_;
  ResUpdateSettings settings_;
  Clock clock_;
  SignedResources signed_;
  bool manifestStaged_ = false;

  std::optional<AssetBundleVersion> serverVersion_;
  AssetBundleDownloadInfo downloadInfo_;
  AssetBundleUpdateProgressInfo updateProgressInfo_;
  int64_t allBytesSize_ = 0;
  int64_t useTimeSecond_ = 0;
  std::chrono::steady_clock::time_point startDownloadTime{};
  std::unique_ptr<HttpRequestService> listRequest_;
  std::unique_ptr<RequestTaskQueueService> startDownloadHandler;
  std::unique_ptr<RequestTaskQueueService> gameingDownloadHandler;
  std::optional<platform::TimerService::Id> calUseTimeHandler;
  std::shared_ptr<EventItemHandler> startEventReceipt_;
  Phase phase_ = Phase::Idle;
  std::string lastError_;
  std::vector<std::string> storedFiles_;
  platform::StoreWriteBatch bundleWrites_;
  std::vector<std::string> pendingPlayFiles_;  // play files not yet committed, announced once they are
  std::optional<platform::TimerService::Id> commitTimer_;
  std::string commitErrors_;  // of commits made while a download ran
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace framework
