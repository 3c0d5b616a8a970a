/*
 * Updates the game's resources in two rounds: first the version list, the manifest and the files
 * needed at start, then, on request, the files loaded during play. The list is checked, parsed and
 * staged, and the files it names that are neither stored nor packaged are downloaded, checked and
 * written in batches. The staged list goes into use only when the start round ends and the
 * manifest its record signs is at hand. Failures are gathered as text and reported at the end of a
 * round, and the start event is broadcast even after a failure. Callbacks that can outlive the
 * object test a weak handle before they touch it.
 */
#include "framework/core/update/asset_bundle_res_update.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "framework/core/event/app_event.h"
#include "framework/core/event/event_keys.h"
#include "framework/core/log/log.h"
#include "framework/core/update/asset_bundle_define.h"
#include "framework/core/update/bundle_manifest.h"
#include "framework/core/update/bundle_store.h"
#include "framework/core/update/install_set.h"
#include "framework/core/update/cal_res_total_size.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "platform/io/safe_name.h"
#include "platform/main_thread_queue.h"

namespace framework {

// An empty HTTP factory or clock is replaced by the default one, so the rest of the class calls
// both without a test.
AssetBundleResUpdate::AssetBundleResUpdate(platform::WritableStore& store, const platform::PackagedFiles* packaged,
                                           HttpClientFactory httpFactory, platform::TimerService& timers,
                                           ResUpdateSettings settings, Clock clock)
    : store_(store),
      packaged_(packaged),
      httpFactory_(httpFactory ? std::move(httpFactory) : HttpClientFactory(MakeDefaultHttpClient)),
      timers_(timers),
      settings_(settings),
      clock_(clock ? std::move(clock) : Clock(std::chrono::steady_clock::now)),
      bundleWrites_(store) {
  // A switch of installed sets that a kill interrupted is completed (or undone) before anything
  // reads the set in use.
  InstallSet(store_).Recover();
}

// The timer goes first because its callback captures `this` without a liveness test. The last
// commit announces nothing, so no event handler runs for an object that is being destroyed.
AssetBundleResUpdate::~AssetBundleResUpdate() {
  StopSpeedTimer();
  // Bundles already checked are kept, not fetched again at the next launch.
  CommitBundles(false);
  if (startEventReceipt_) startEventReceipt_->Dispose();
}

// The receipt doubles as the mark that the subscription exists, so a second Init adds no second
// download. Until Init has run, the event that OnListBody broadcasts does not reach
// GameStartDownload here.
void AssetBundleResUpdate::Init() {
  if (startEventReceipt_) return;
  std::weak_ptr<char> alive = alive_;
  startEventReceipt_ = AppEvent::OnEvent(AssetBundleDefine::EVENT_GAME_START_RESOURCES_UPDATE,
                                         MakeEventAction([this, alive](const ObjectRef&) {
                                           if (!alive.expired()) GameStartDownload();
                                         }));
}

std::string AssetBundleResUpdate::GetFileLocalPath(const AssetBundleVersionItem& entry) {
  return AssetBundleDefine::LocalPath(entry.FileName());
}

// Uses the root that UpdateGameResources stored, so the address is meaningful only after that
// call.
std::string AssetBundleResUpdate::GetDownloadPath(const AssetBundleVersionItem& entry) const {
  return AssetBundleDefine::RemotePath(AssetBundleDefine::ServerResourcesRootPath, entry.FileName());
}

// Ends the list stage with an error. The text is logged before it is moved into lastError_.
void AssetBundleResUpdate::Stop(std::string reason) {
  Log::Error(reason);
  lastError_ = std::move(reason);
  // The version's files staged so far (module, database) never go in without their list.
  InstallSet(store_).Discard();
  // Read before the phase is overwritten. Idle counts as starting because an empty root fails
  // before FetchingList is set; a failure in a later phase, such as StartDone, sends no second
  // start event.
  const bool starting = phase_ == Phase::FetchingList || phase_ == Phase::Idle;
  phase_ = Phase::Stopped;
  // The start-up never waits on a road that failed: it goes on with what is stored and packaged.
  if (starting) AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
}

// Starts an update: stores what the record signs, then requests the list, whose answer arrives in
// OnListBody. With an empty root it stops without changing the root in use.
void AssetBundleResUpdate::UpdateGameResources(std::string root, SignedResources signedResources) {
  signed_ = std::move(signedResources);
  // Cleared together with the new record, since a manifest staged under an earlier record must not
  // count for this one.
  manifestStaged_ = false;
  if (root.empty()) {
    Stop("远程资源下载路径为空，无法下载");
    return;
  }
  AssetBundleDefine::ServerResourcesRootPath = root;
  const std::string address = AssetBundleDefine::RemotePath(root, AssetBundleDefine::VERSION_FILE);
  Log::Info("version file path = " + address);
  phase_ = Phase::FetchingList;
  lastError_.clear();
  if (!listRequest_) listRequest_ = std::make_unique<HttpRequestService>(httpFactory_());
  // A request from an earlier call is dropped, so its answer cannot be taken for the list of this
  // one.
  listRequest_->Abort();
  std::weak_ptr<char> alive = alive_;
  // Capped, and timed, by the size the record signs when it signs one.
  platform::HttpRequestOptions listOptions;
  // A negative signed size is raised to 0 before the cast; cast directly, -1 would become the
  // largest unsigned value and lift the cap.
  listOptions.maxBytes =
      signed_.listGzSize ? static_cast<uint64_t>(std::max<int64_t>(*signed_.listGzSize, 0)) : settings_.maxListBytes;
  listOptions.expectedBytes = signed_.listGzSize ? listOptions.maxBytes : 0;
  listRequest_->GetBytes(
      address,
      [this, alive](std::string body) {
        if (!alive.expired()) OnListBody(std::move(body));
      },
      [this, alive](int status, std::string_view error) {
        if (alive.expired()) return;
        if (!error.empty()) Log::Warning("version file: " + std::string(error));
        Stop("Version文件下载失败 error code = " + std::to_string(status));
      },
      {}, listOptions);
}

// Takes the list through inflating, hashing, parsing and staging in that order, and each failure
// ends in Stop. Only a list that passed them all replaces serverVersion_ and decides what to
// download.
void AssetBundleResUpdate::OnListBody(std::string body) {
  if (body.empty()) {
    Stop("Version文件下载失败");
    return;
  }
  std::string why;
  // This cap bounds the inflated text, separately from the cap on the compressed body, because a
  // small body can inflate to a very large text.
  const uint64_t inflateCap =
      signed_.listSize ? static_cast<uint64_t>(std::max<int64_t>(*signed_.listSize, 0)) : settings_.maxListBytes;
  std::optional<std::string> text = platform::GzipInflate(body, inflateCap, &why);
  if (!text || text->empty()) {
    if (!why.empty()) Log::Warning("version file: " + why);
    Stop("Version文件解析失败");
    return;
  }
  // The signed hash covers the inflated text, not the compressed body that was received.
  if (signed_.listSha256) {
    const std::string actual = platform::Sha256Hex(*text);
    if (!platform::SameHexDigest(actual, *signed_.listSha256)) {
      Stop("Version文件校验失败 SHA-256 = " + actual + " expected = " + *signed_.listSha256);
      return;
    }
  }
  // Parsed before it is stored: a list that cannot be read never replaces the stored one, whose
  // downloaded bundles would otherwise all be forgotten.
  std::optional<AssetBundleVersion> list = AssetBundleVersion::Parse(*text, &why);
  if (!list) {
    Log::Warning("version file: " + why);
    Stop("version文件转换失败");
    return;
  }
  // Staged: it goes in with the manifest (and the module and database staged before it), whole.
  std::string writeError;
  // The text is staged exactly as received. Entries refused below leave only the list in memory,
  // so the stored file still matches its signed hash.
  if (!InstallSet(store_).Stage(AssetBundleDefine::LocalPath(AssetBundleDefine::VERSION_FILE), *text, &writeError)) {
    Stop("version file not stored: " + writeError);
    return;
  }
  // Names that cannot be file names are refused once, here, and never requested.
  std::erase_if(list->AssetBundleVersionItems, [](const AssetBundleVersionItem& entry) {
    auto problem = entry.NameProblem();
    if (problem) Log::Error("resource list entry refused, not fetched: " + *problem);
    return problem.has_value();
  });
  serverVersion_ = std::move(list);

  // This call also sets the total size and its description, which the log line below prints.
  auto start = CheckDownloadList(serverVersion_->AssetBundleVersionItems, AssetPathType::persisent);
  const size_t count = start.size();
  downloadInfo_.SetDownloadList(AssetPathType::persisent, std::move(start));
  // Missing files start the download through the event, a missing manifest alone starts it
  // directly, and with neither the round is completed at once, which installs the staged list.
  if (count > 0) {
    Log::Debug("总计下载文件个数 = " + std::to_string(count) + "  大小 = " + downloadInfo_.DownloadSizeCountDes);
    AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_GAME_START_RESOURCES_UPDATE);
  } else if (ManifestWanted()) {
    // No start file is missing, but the stored manifest is not the one of this version.
    GameStartDownload();
  } else {
    GameStartDownloadComplete(std::nullopt);
  }
}

// Selects the entries of one kind that are in neither the store nor the package. Presence alone
// counts here; contents are checked when a download arrives.
std::vector<AssetBundleVersionItem> AssetBundleResUpdate::CheckDownloadList(
    const std::vector<AssetBundleVersionItem>& entries, AssetPathType kind) {
  std::vector<AssetBundleVersionItem> wanted;
  int64_t total = 0;
  for (const auto& entry : entries) {
    if (entry.AssetPathType != kind) continue;
    if (auto problem = entry.NameProblem()) {
      Log::Error("resource list entry refused, not fetched: " + *problem);
      continue;
    }
    const std::string local = GetFileLocalPath(entry);
    if (store_.Exists(local)) continue;
    if (packaged_ && packaged_->Exists(local)) continue;
    // Sizes come from the server: the sum saturates rather than overflows.
    total = entry.size > INT64_MAX - total ? INT64_MAX : total + entry.size;
    wanted.push_back(entry);
  }
  // When nothing is wanted the totals of the previous call stay, so they always describe the last
  // list that was not empty.
  if (!wanted.empty()) {
    downloadInfo_.downloadSizeCount = total;
    downloadInfo_.DownloadSizeCountDes = CalResTotalSize(total);
  }
  return wanted;
}

// Builds a queue without starting it; the caller sets the callbacks and starts it. The list is
// computed again, so files stored since the last count are not fetched twice.
std::unique_ptr<RequestTaskQueueService> AssetBundleResUpdate::GetDownloadHandler(AssetPathType kind) {
  auto queue = std::make_unique<RequestTaskQueueService>(httpFactory_());
  std::vector<AssetBundleVersionItem> list;
  if (serverVersion_) list = CheckDownloadList(serverVersion_->AssetBundleVersionItems, kind);
  // The store's cap: what is kept now, and each file queued before this one.
  uint64_t used = BundleStore(store_).BytesUsed();
  std::erase_if(list, [&](const AssetBundleVersionItem& entry) {
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(entry.size, 0));
    // The first test keeps the subtraction from wrapping, and comparing with the space left avoids
    // a sum that could overflow. With a cap of 100 and 90 used, a file of 8 is taken (98 used),
    // one of 5 is refused, and a later one of 2 still fits.
    if (used <= settings_.maxStoreBytes && size <= settings_.maxStoreBytes - used) {
      used += size;
      return false;
    }
    const std::string why = entry.FileName() + " not fetched: the store would pass its cap of " +
                            std::to_string(settings_.maxStoreBytes) + " bytes";
    Log::Error(why);
    // Kept with the commit errors, so the refusal shows up in the round's final error although no
    // task was ever queued for the file.
    JoinErrors(commitErrors_, why);
    return true;
  });
  downloadInfo_.SetDownloadList(kind, list);
  std::weak_ptr<char> alive = alive_;
  for (auto& entry : list) {
    // Capped and timed by the listed size; hashed as it arrives, off the main thread.
    platform::HttpRequestOptions options;
    options.maxBytes = static_cast<uint64_t>(std::max<int64_t>(entry.size, 0));
    options.expectedBytes = options.maxBytes;
    options.md5 = true;
    // SHA-256 is computed only for entries that list one; MD5 is computed for each file.
    // ContentProblem later receives both through the digests.
    options.sha256 = !entry.SHA256.empty();
    // Built before AddTask, because the entry is moved away in that call's arguments and their
    // order of evaluation is not fixed.
    std::string url = GetDownloadPath(entry);
    queue->AddTask(
        std::move(url), DownloadResType::ByteArray,
        [this, alive](const std::string& address, DownloadTaskData& data, const ObjectRef& user) {
          if (!alive.expired()) SingleAssetComplete(address, data, user);
        },
        ObjectRef::Of(std::move(entry)), options);
  }
  return queue;
}

// Starts the first round, either from the event or directly from OnListBody. A queue from an
// earlier start is retired, so one start queue is active at a time.
void AssetBundleResUpdate::GameStartDownload() {
  if (startDownloadHandler) Retire(std::move(startDownloadHandler));
  phase_ = Phase::StartDownload;
  startDownloadHandler = GetDownloadHandler(AssetPathType::persisent);
  std::weak_ptr<char> alive = alive_;
  // Without a signed hash there is nothing to compare the stored manifest with, so it is fetched
  // each time; with one, only when the stored or staged manifest does not satisfy it.
  if (!signed_.manifestSha256 || ManifestWanted()) {
    // Capped, and timed, by the size the record signs when it signs one.
    platform::HttpRequestOptions manifestOptions;
    manifestOptions.maxBytes = signed_.manifestSize
                                   ? static_cast<uint64_t>(std::max<int64_t>(*signed_.manifestSize, 0))
                                   : settings_.maxManifestBytes;
    manifestOptions.expectedBytes = signed_.manifestSize ? manifestOptions.maxBytes : 0;
    startDownloadHandler->AddTask(
        AssetBundleDefine::RemotePath(AssetBundleDefine::ServerResourcesRootPath, AssetBundleDefine::MANIFEST_FILE),
        DownloadResType::ByteArray,
        [this, alive](const std::string&, DownloadTaskData& data, const ObjectRef&) {
          if (alive.expired()) return;
          if (auto problem = StageManifest(data.bytes())) data.Fail(*problem);
        },
        {}, manifestOptions);
  }
  // The callbacks are set before the start, so no progress or completion can pass unheard.
  startDownloadHandler->SetCallBack(
      [this, alive](const DownloadUpdateInfo& info) {
        if (!alive.expired()) OnDownloadUpdateInfo(info);
      },
      [this, alive](const std::optional<std::string>& error) {
        if (!alive.expired()) GameStartDownloadComplete(error);
      },
      {});
  startDownloadHandler->StartDownload();
  startDownloadTime = clock_();
  StartSpeedTimer();
}

// Recomputes the speed once a second in KiB per second: 5000000 bytes after 4 seconds give about
// 1220. The old timer is cancelled first, so two never run together.
void AssetBundleResUpdate::StartSpeedTimer() {
  StopSpeedTimer();
  calUseTimeHandler = timers_.Repeat(1.0, [this] {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock_() - startDownloadTime).count();
    // The count is in whole seconds, so a tick at 0.99 seconds yields 0; the floor of 1 prevents a
    // division by zero.
    useTimeSecond_ = std::max<int64_t>(elapsed, 1);
    updateProgressInfo_.Speed = static_cast<float>((allBytesSize_ / 1024) / useTimeSecond_);
  });
}

void AssetBundleResUpdate::StopSpeedTimer() {
  if (calUseTimeHandler) timers_.Cancel(*calUseTimeHandler);
  calUseTimeHandler.reset();
}

// Adds up the bytes of each report, since the info carries only the amount that is new.
void AssetBundleResUpdate::OnDownloadUpdateInfo(const DownloadUpdateInfo& info) {
  allBytesSize_ += info.currentFrameSize;
  const int64_t total = downloadInfo_.downloadSizeCount;
  // The manifest counts in the bytes but not in the total, so the share is held at 1.
  const double share = total > 0 ? std::min(1.0, static_cast<double>(allBytesSize_) / static_cast<double>(total)) : 0.0;
  // Downloading fills the bar to 95 percent only: 500 of 1000 bytes give 0.475, and the full
  // amount gives 0.95.
  updateProgressInfo_.Progress = static_cast<float>(share * 0.95);
  if (DownloadProgressCallback) DownloadProgressCallback(updateProgressInfo_);
}

// Checks one finished download and hands it to the write batch. A file with wrong contents fails
// its task and never reaches the store.
void AssetBundleResUpdate::SingleAssetComplete(const std::string&, DownloadTaskData& data, const ObjectRef& user) {
  const auto* entry = user.As<AssetBundleVersionItem>();
  if (!entry) return;
  if (auto problem = entry->ContentProblem(data.bytes(), data.digests())) {
    data.Fail(*problem);
    return;
  }
  const std::string local = GetFileLocalPath(*entry);
  std::string error;
  if (!bundleWrites_.Add(local, data.bytes(), &error)) {
    data.Fail("not stored: " + error);
    return;
  }
  // Noted but not announced yet, because the file counts as stored only once Publish sees it among
  // the committed ones.
  if (entry->AssetPathType == AssetPathType::gameingLoad) pendingPlayFiles_.push_back(local);
  // The disk is flushed for a full batch while the next files download.
  if (bundleWrites_.full()) bundleWrites_.CommitInBackground();
  // Collects background commits that have finished by now; the file just added may come out in a
  // later call.
  JoinErrors(commitErrors_, Publish(bundleWrites_.TakeFinished(), true));
  ArmCommitTimer();
}

// Makes sure a batch that never fills is still written. One timer exists at a time, and it arms
// itself again until no file is pending and no commit is running.
void AssetBundleResUpdate::ArmCommitTimer() {
  if (commitTimer_ || (bundleWrites_.pendingFiles() == 0 && !bundleWrites_.committing())) return;
  std::weak_ptr<char> alive = alive_;
  commitTimer_ = timers_.Delay(kCommitDelaySeconds, [this, alive] {
    if (alive.expired()) return;
    // Cleared first, because ArmCommitTimer returns early while a timer is set.
    commitTimer_.reset();
    bundleWrites_.CommitInBackground();
    JoinErrors(commitErrors_, Publish(bundleWrites_.TakeFinished(), true));
    ArmCommitTimer();
  });
}

void AssetBundleResUpdate::JoinErrors(std::string& into, const std::string& more) {
  if (more.empty()) return;
  if (!into.empty()) into += "; ";
  into += more;
}

// Turns the outcome of a commit into log lines, the stored-file record and events, and returns the
// failures joined by "; ". With announce false the files are still recorded, but no event is sent.
std::string AssetBundleResUpdate::Publish(std::optional<platform::StoreWriteBatch::Outcome> outcome, bool announce) {
  if (!outcome) return {};
  std::string errors;
  for (const auto& failure : outcome->failed) {
    Log::Error("bundle not stored: " + failure.error);
    JoinErrors(errors, failure.rel + " not stored: " + failure.error);
    // A file that failed leaves the waiting list, so a later commit is not announced on the
    // strength of this attempt.
    std::erase(pendingPlayFiles_, failure.rel);
  }
  for (const auto& local : outcome->committed) {
    storedFiles_.push_back(local);
    auto play = std::find(pendingPlayFiles_.begin(), pendingPlayFiles_.end(), local);
    if (play == pendingPlayFiles_.end()) continue;
    // Erased before the broadcast, so a handler that calls back into this object finds the list
    // settled and the iterator is not used afterwards.
    pendingPlayFiles_.erase(play);
    if (announce) AppEvent::BroadCastEvent(EventKeys::AbDownloadSuccessKey(local));
  }
  return errors;
}

// Writes what is still batched now instead of waiting for the timer, which is cancelled because
// its work is done here.
std::string AssetBundleResUpdate::CommitBundles(bool announce) {
  if (commitTimer_) timers_.Cancel(*commitTimer_);
  commitTimer_.reset();
  return Publish(bundleWrites_.Commit(), announce);
}

// Flushes the last batch and merges its failures, and those gathered earlier, into the download's
// own error: "a" and "b" become "a; b". A round must pass through here before its success is
// judged.
std::optional<std::string> AssetBundleResUpdate::WithCommitErrors(const std::optional<std::string>& error) {
  std::string failures = std::move(commitErrors_);
  // A moved-from string has no specified contents, so it is emptied explicitly before the next
  // round.
  commitErrors_.clear();
  JoinErrors(failures, CommitBundles());
  if (failures.empty()) return error;
  if (!error || error->empty()) return failures;
  return *error + "; " + failures;
}

// True only when the record signs a manifest hash and neither a staged nor the stored manifest
// meets it. It reads and hashes the stored file, so a call is not cheap.
bool AssetBundleResUpdate::ManifestWanted() const {
  if (!signed_.manifestSha256) return false;
  if (manifestStaged_) return false;
  const auto stored = store_.ReadAll(AssetBundleDefine::LocalPath(AssetBundleDefine::MANIFEST_FILE), settings_.maxManifestBytes);
  return !stored || !platform::SameHexDigest(platform::Sha256Hex(*stored), *signed_.manifestSha256) ||
         (signed_.manifestSize && static_cast<int64_t>(stored->size()) != *signed_.manifestSize);
}

// Returns the problem, or nothing once the manifest is staged. The size is compared first because
// that costs less than hashing; a property the record does not sign is not checked.
std::optional<std::string> AssetBundleResUpdate::StageManifest(std::string_view bytes) {
  if (signed_.manifestSize && static_cast<int64_t>(bytes.size()) != *signed_.manifestSize)
    return "manifest is " + std::to_string(bytes.size()) + " bytes, the record says " + std::to_string(*signed_.manifestSize);
  if (signed_.manifestSha256 && !platform::SameHexDigest(platform::Sha256Hex(bytes), *signed_.manifestSha256))
    return "manifest SHA-256 differs from the version record's";
  // A manifest that does not read would replace a good one, signed or not.
  std::string error;
  if (!BundleManifest::FromBundle(std::string(bytes), settings_, &error)) return "manifest refused: " + error;
  if (!InstallSet(store_).Stage(AssetBundleDefine::LocalPath(AssetBundleDefine::MANIFEST_FILE), bytes, &error))
    return "manifest not stored: " + error;
  // Set only after staging succeeded, since it makes ManifestWanted answer false and so lets
  // InstallStaged commit.
  manifestStaged_ = true;
  return std::nullopt;
}

// Puts the staged list and manifest into use together, or leaves the stored version as it was. An
// empty result means success or nothing to install.
std::string AssetBundleResUpdate::InstallStaged() {
  InstallSet set(store_);
  if (!set.staged(AssetBundleDefine::LocalPath(AssetBundleDefine::VERSION_FILE))) return {};
  // A new list without its manifest would mix two versions, so the whole staged set is discarded.
  if (ManifestWanted()) {
    set.Discard();
    return "the version's manifest was not had: the stored version stays in use";
  }
  std::string error;
  if (!set.Commit(&error)) return "the new version was not installed: " + error;
  // Runs only after a successful commit; until then the older list is the one in use and its
  // bundles are still needed.
  BundleStore(store_).CollectUnreferenced(settings_.maxListBytes);
  return {};
}

// Ends the start round. The bundles are committed before the list is installed, so the new list
// does not go in ahead of files still waiting in a batch. Download errors do not block the
// installation; files still missing are found again by the next check.
void AssetBundleResUpdate::GameStartDownloadComplete(const std::optional<std::string>& downloadError) {
  std::optional<std::string> error = WithCommitErrors(downloadError);
  if (std::string failed = InstallStaged(); !failed.empty()) {
    Log::Error(failed);
    error = error && !error->empty() ? *error + "; " + failed : failed;
  }
  if (error && !error->empty()) {
    lastError_ = *error;
    Log::Error("游戏开始下载数据有失败信息 = " + *error);
  }
  phase_ = Phase::StartDone;
  // Sent after failures too, so the start-up continues with what is stored and packaged; the
  // failure itself is kept in lastError_.
  AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
  StopSpeedTimer();
  if (!serverVersion_) return;
  // Counts the files for play ahead of time, so their number and size are known before
  // GameingDownload is called.
  auto play = CheckDownloadList(serverVersion_->AssetBundleVersionItems, AssetPathType::gameingLoad);
  if (!play.empty()) {
    const size_t count = play.size();
    downloadInfo_.SetDownloadList(AssetPathType::gameingLoad, std::move(play));
    Log::Info("游戏中需要下载资源统计完成 数量 = " + std::to_string(count));
  }
}

// Starts the second round for files loaded during play, replacing a queue that is still running.
// It needs the list from OnListBody; without one the queue is empty.
void AssetBundleResUpdate::GameingDownload() {
  if (gameingDownloadHandler) Retire(std::move(gameingDownloadHandler));
  // The play download's progress counts its own bytes, not the start download's.
  allBytesSize_ = 0;
  updateProgressInfo_ = AssetBundleUpdateProgressInfo();
  gameingDownloadHandler = GetDownloadHandler(AssetPathType::gameingLoad);
  std::weak_ptr<char> alive = alive_;
  gameingDownloadHandler->SetCallBack(
      [this, alive](const DownloadUpdateInfo& info) {
        if (!alive.expired()) OnDownloadUpdateInfo(info);
      },
      [this, alive](const std::optional<std::string>& error) {
        if (!alive.expired()) GameingDownloadComplete(error);
      },
      {});
  // An empty queue is completed directly and never started. Files refused by the store's cap are
  // still reported, because the completion collects the commit errors.
  if (gameingDownloadHandler->TaskCount() == 0) {
    GameingDownloadComplete(std::nullopt);
    return;
  }
  gameingDownloadHandler->StartDownload();
}

// Unlike the start round, the success event is sent only when there was no error; a failure is
// just logged.
void AssetBundleResUpdate::GameingDownloadComplete(const std::optional<std::string>& downloadError) {
  const std::optional<std::string> error = WithCommitErrors(downloadError);
  if (!error || error->empty()) {
    AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_UPDATESUCCESSONGAMING);
  } else {
    Log::Error("游戏中下载数据有失败信息 = " + *error);
  }
}

void AssetBundleResUpdate::StopDownload(AssetPathType kind) {
  if (kind == AssetPathType::gameingLoad && gameingDownloadHandler) gameingDownloadHandler->StopDownload();
  // Bundles already checked are written rather than lost, and their errors wait for the next
  // round's WithCommitErrors.
  JoinErrors(commitErrors_, CommitBundles());
  DownloadProgressCallback = nullptr;
  StopSpeedTimer();
}

// Stops a queue now but destroys it later on the main thread, because the call may come from one
// of that queue's own callbacks. The shared pointer keeps it alive until the posted task is
// released.
void AssetBundleResUpdate::Retire(std::unique_ptr<RequestTaskQueueService> queue) {
  queue->StopDownload();
  std::shared_ptr<RequestTaskQueueService> held(std::move(queue));
  platform::MainThreadQueue::Instance().Post([held] {});
}

}  // namespace framework
