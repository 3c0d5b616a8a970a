/*
 * Runs queued downloads on one HTTP client and reports their progress, results and joined
 * failures. AddTask only queues; StartDownload fills the client's slots, and each ending task
 * refills them through FinishTask, so the queue drives itself until nothing waits or runs. Answers
 * come back by task id: OnChunk or OnText detaches the ended task and hands it to TaskSucceeded or
 * TaskFailed, both of which lead to FinishTask. Callbacks may stop the queue in the middle of
 * this, so the generation counter is compared after the calls that run between the steps of a
 * success.
 */
#include "framework/core/update/request_task_queue_service.h"

#include <algorithm>

#include "framework/core/log/log.h"

namespace framework {

RequestTaskQueueService::RequestTaskQueueService(std::unique_ptr<platform::IHttpClient> client,
                                                 DownloadTaskItemPool& pool)
    : client_(std::move(client)), pool_(pool) {}

// Items belong to the pool, so both the running and the waiting ones go back to it; the pool must
// therefore outlive the queue.
RequestTaskQueueService::~RequestTaskQueueService() {
  if (client_) client_->Abort();
  for (auto& run : running_) pool_.Return(std::move(run->item));
  downloadSortSet.Drain([this](std::unique_ptr<DownloadTaskItem> item) { pool_.Return(std::move(item)); });
}

RequestTaskQueueService& RequestTaskQueueService::SetCallBack(DownloadProgressAction progress,
                                                              DownloadQueueCompleteAction complete,
                                                              DownloadStopAction stop) {
  downloadUpateInfoAction = std::move(progress);
  downloadQueueCompleteAction = std::move(complete);
  stopDownloadAction = std::move(stop);
  return *this;
}

RequestTaskQueueService& RequestTaskQueueService::AddTask(std::string url, DownloadResType kind,
                                                          DownloadCompleteAction completion, ObjectRef userData,
                                                          platform::HttpRequestOptions options) {
  if (url.empty()) {
    Log::Warning("请求路径不能为空");
    return *this;
  }
  auto item = pool_.Take();
  item->SetUrl(std::move(url));
  item->DownloadResType = kind;
  item->CompleteAction = std::move(completion);
  item->UserData = std::move(userData);
  item->options = options;
  item->Stage = DownloadTaskStage::Ready;
  // Queued only. It starts at the next StartDownload, or earlier when a running task ends and
  // frees a slot.
  downloadSortSet.Insert(std::move(item));
  return *this;
}

void RequestTaskQueueService::StartDownload() {
  if (!running_.empty()) {  // already running: the new tasks join the run
    // Started plus waiting: with 2 of 5 tasks started and 2 more added, 2 + 5 gives a count of 7.
    updateInfo.TaskQueueCount = static_cast<int32_t>(updateInfo.CurrentIndex + downloadSortSet.size());
    FillSlots();
    return;
  }
  updateInfo.TaskQueueCount = static_cast<int32_t>(downloadSortSet.size());
  updateInfo.CurrentIndex = 0;
  FillSlots();
}

void RequestTaskQueueService::StopDownload() {
  // Tells a TaskSucceeded further up the stack that its run was stopped. Its task is already out
  // of running_, so the loop below does not see it and TaskSucceeded returns the item itself.
  ++generation_;
  if (client_) client_->Abort();
  for (auto& run : running_) pool_.Return(std::move(run->item));
  running_.clear();
  downloadSortSet.Drain([this](std::unique_ptr<DownloadTaskItem> item) { pool_.Return(std::move(item)); });
}

// The callbacks and the bundle store settings survive a reset.
void RequestTaskQueueService::Reset() {
  StopDownload();
  errorInfoCache.reset();
  updateInfo = DownloadUpdateInfo();
}

void RequestTaskQueueService::SetAssetBundleStore(platform::WritableStore* store, std::string downloadBase) {
  bundleStore_ = store;
  downloadBase_ = std::move(downloadBase);
}

void RequestTaskQueueService::FillSlots() {
  // At least one slot, so a client that reports 0 still gets its tasks started.
  const size_t slots = static_cast<size_t>(std::max(1, client_->parallelRequests()));
  while (running_.size() < slots && !downloadSortSet.empty()) StartTask(downloadSortSet.PopFirst());
}

void RequestTaskQueueService::StartTask(std::unique_ptr<DownloadTaskItem> item) {
  // The task has already left the set: of 5 tasks, the first leaves 4 waiting, and 5 - 4 makes it
  // number 1.
  updateInfo.CurrentIndex = updateInfo.TaskQueueCount - static_cast<int32_t>(downloadSortSet.size());
  updateInfo.FileName = item->FileName;
  updateInfo.CurrentProgress = 0;
  item->Stage = DownloadTaskStage::Downloading;
  auto run = std::make_unique<Running>();
  // Ids are never reused, not even after a stop, so a late answer for a dropped task finds nothing
  // in Find.
  run->id = ++lastId_;
  run->item = std::move(item);
  const uint64_t id = run->id;
  const DownloadTaskItem& task = *run->item;
  // Registered before the request is made, so that its answers can find it. The reference above
  // stays valid because the move passes on the pointer, not the Running it points to.
  running_.push_back(std::move(run));
  // The callbacks hold only a weak reference and test it before they touch `this`, which may be
  // gone by then.
  std::weak_ptr<char> alive = alive_;
  if (task.DownloadResType == DownloadResType::StringContent) {
    client_->GetText(task.Url(), task.options, [this, alive, id](const platform::HttpTextResult& result) {
      if (!alive.expired()) OnText(id, result);
    });
  } else {
    client_->GetStream(task.Url(), task.options, [this, alive, id](const platform::HttpChunk& chunk) {
      if (!alive.expired()) OnChunk(id, chunk);
    });
  }
}

RequestTaskQueueService::Running* RequestTaskQueueService::Find(uint64_t id) {
  for (auto& run : running_)
    if (run->id == id) return run.get();
  return nullptr;
}

std::unique_ptr<RequestTaskQueueService::Running> RequestTaskQueueService::Detach(uint64_t id) {
  auto it = std::find_if(running_.begin(), running_.end(), [id](const auto& run) { return run->id == id; });
  if (it == running_.end()) return nullptr;
  std::unique_ptr<Running> run = std::move(*it);
  running_.erase(it);
  return run;
}

void RequestTaskQueueService::OnChunk(uint64_t id, const platform::HttpChunk& chunk) {
  Running* run = Find(id);
  if (!run) return;  // stopped
  updateInfo.FileName = run->item->FileName;
  if (!chunk.ok) {
    TaskFailed(Detach(id), chunk.status, chunk.error);
    return;
  }
  // Every byte is counted once: each call brings the bytes that arrived since the previous one.
  updateInfo.currentFrameSize = static_cast<int32_t>(std::min<uint64_t>(chunk.bytes, INT32_MAX));
  // The body is taken only from the chunk that reaches 100 percent; earlier chunks just report
  // progress.
  if (chunk.percent >= 100) {
    if (chunk.body) run->body = std::move(*chunk.body);
    run->digests = chunk.digests;
    TaskSucceeded(Detach(id));
    return;
  }
  updateInfo.CurrentProgress = chunk.percent;
  if (downloadUpateInfoAction) downloadUpateInfoAction(updateInfo);
}

void RequestTaskQueueService::OnText(uint64_t id, const platform::HttpTextResult& result) {
  Running* run = Find(id);
  if (!run) return;
  updateInfo.FileName = run->item->FileName;
  if (!result.ok()) {
    TaskFailed(Detach(id), result.status, result.error);
    return;
  }
  run->body = result.body;
  updateInfo.currentFrameSize = static_cast<int32_t>(std::min<size_t>(run->body.size(), INT32_MAX));
  TaskSucceeded(Detach(id));
}

// Owns the detached run, so `task` stays valid even when a callback stops the queue.
void RequestTaskQueueService::TaskSucceeded(std::unique_ptr<Running> run) {
  const uint64_t generation = generation_;
  DownloadTaskItem& task = *run->item;
  task.Stage = DownloadTaskStage::Complete;
  task.DownloadResult = DownloadTaskResult::Success;
  updateInfo.CurrentProgress = 100;
  if (downloadUpateInfoAction) downloadUpateInfoAction(updateInfo);
  if (!StillCurrent(generation)) {  // stopped by the callback
    pool_.Return(std::move(run->item));
    return;
  }

  std::shared_ptr<platform::BundleReader> bundle;
  std::string bundleError;
  if (task.DownloadResType == DownloadResType::AssetBundle) {
    if (bundleStore_) {
      std::string rel = task.FileName;
      // The match is a plain text prefix: with base "B/res", the address "B/res//a/b.dat" is
      // stored as "a/b.dat", the leading slashes removed so that the path stays relative.
      if (!downloadBase_.empty() && task.Url().starts_with(downloadBase_)) {
        rel = task.Url().substr(downloadBase_.size());
        while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
      }
      if (!bundleStore_->Write(rel, run->body, &bundleError)) {
        // The transfer itself succeeded, so storing and opening failures carry status 200 and are
        // told apart by their reason.
        TaskFailed(std::move(run), 200, bundleError);
        return;
      }
    }
    bundle = platform::BundleReader::OpenMemory(run->body, &bundleError);
    if (!bundle) {
      TaskFailed(std::move(run), 200, "not a bundle: " + bundleError);
      return;
    }
  }
  DownloadTaskData data(run->body, std::move(bundle), run->digests);
  const std::string url = task.Url();
  if (task.CompleteAction) task.CompleteAction(url, data, task.UserData);
  if (!StillCurrent(generation)) {
    pool_.Return(std::move(run->item));
    return;
  }
  // The completion may reject the content through `data`; the task then counts as failed although
  // its progress has already reached 100.
  if (data.failure()) {
    task.DownloadResult = DownloadTaskResult::Fail;
    AppendError(url, "200", *data.failure());
  }
  FinishTask(std::move(run));
}

// The task's own CompleteAction is not called; the failure shows only in the error text.
void RequestTaskQueueService::TaskFailed(std::unique_ptr<Running> run, int status, std::string_view reason) {
  run->item->Stage = DownloadTaskStage::Complete;
  run->item->DownloadResult = DownloadTaskResult::Fail;
  AppendError(run->item->Url(), std::to_string(status), reason);
  FinishTask(std::move(run));
}

// Address "U", status 404 and reason "gone" give "U下载失败[404] gone"; later entries follow after ";
// ". The text carries over from one run to the next until Reset clears it.
void RequestTaskQueueService::AppendError(const std::string& url, const std::string& status,
                                          std::string_view reason) {
  std::string entry = url + "下载失败[" + status + "]";
  if (!reason.empty()) {
    entry += ' ';
    entry += reason;
  }
  if (!errorInfoCache) {
    errorInfoCache = std::move(entry);
  } else {
    *errorInfoCache += "; ";
    *errorInfoCache += entry;
  }
}

// The item and the body are released before the next task starts. The queue's completion comes
// last, and only when the refill started nothing and no other task is in flight.
void RequestTaskQueueService::FinishTask(std::unique_ptr<Running> run) {
  pool_.Return(std::move(run->item));
  run.reset();
  FillSlots();
  if (running_.empty() && downloadSortSet.empty() && downloadQueueCompleteAction)
    downloadQueueCompleteAction(errorInfoCache);
}

}  // namespace framework
