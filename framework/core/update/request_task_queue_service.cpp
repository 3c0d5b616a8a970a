#include "framework/core/update/request_task_queue_service.h"

#include "framework/core/log/log.h"

namespace framework {

RequestTaskQueueService::RequestTaskQueueService(std::unique_ptr<platform::IHttpClient> client,
                                                 DownloadTaskItemPool& pool)
    : client_(std::move(client)), pool_(pool) {}

RequestTaskQueueService::~RequestTaskQueueService() {
  if (client_) client_->Abort();
  pool_.Return(std::move(current_));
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
                                                          uint64_t maxBytes) {
  if (url.empty()) {
    Log::Warning("请求路径不能为空");
    return *this;
  }
  auto item = pool_.Take();
  item->SetUrl(std::move(url));
  item->DownloadResType = kind;
  item->CompleteAction = std::move(completion);
  item->UserData = std::move(userData);
  item->maxBytes = maxBytes;
  item->Stage = DownloadTaskStage::Ready;
  downloadSortSet.Insert(std::move(item));
  return *this;
}

void RequestTaskQueueService::StartDownload() {
  if (current_) return;  // already running: the new tasks join the run
  updateInfo.TaskQueueCount = static_cast<int32_t>(downloadSortSet.size());
  updateInfo.CurrentIndex = 0;
  TakeNextTask();
}

void RequestTaskQueueService::StopDownload() {
  ++generation_;
  if (client_) client_->Abort();
  pool_.Return(std::move(current_));
  downloadSortSet.Drain([this](std::unique_ptr<DownloadTaskItem> item) { pool_.Return(std::move(item)); });
  cacheBytes.clear();
}

void RequestTaskQueueService::Reset() {
  StopDownload();
  cacheBytes = std::string();
  errorInfoCache.reset();
  updateInfo = DownloadUpdateInfo();
}

void RequestTaskQueueService::SetAssetBundleStore(platform::WritableStore* store, std::string downloadBase) {
  bundleStore_ = store;
  downloadBase_ = std::move(downloadBase);
}

void RequestTaskQueueService::TakeNextTask() {
  current_ = downloadSortSet.PopFirst();
  if (!current_) return;
  updateInfo.CurrentIndex = updateInfo.TaskQueueCount - static_cast<int32_t>(downloadSortSet.size());
  updateInfo.FileName = current_->FileName;
  updateInfo.CurrentProgress = 0;
  current_->Stage = DownloadTaskStage::Downloading;
  cacheBytes.clear();
  const uint64_t generation = ++generation_;
  std::weak_ptr<char> alive = alive_;
  if (current_->DownloadResType == DownloadResType::StringContent) {
    client_->GetText(current_->Url(), [this, alive, generation](const platform::HttpTextResult& result) {
      if (alive.expired() || !StillCurrent(generation)) return;
      OnText(result);
    });
  } else {
    client_->GetStream(current_->Url(), current_->maxBytes,
                       [this, alive, generation](const platform::HttpChunk& chunk) {
                         if (alive.expired() || !StillCurrent(generation)) return;
                         OnChunk(chunk);
                       });
  }
}

void RequestTaskQueueService::OnChunk(const platform::HttpChunk& chunk) {
  if (!chunk.ok) {
    TaskFailed(chunk.status, chunk.error);
    return;
  }
  cacheBytes.append(chunk.data);
  // Every byte is counted once: the last call's data (often empty) is its own frame.
  updateInfo.currentFrameSize = static_cast<int32_t>(chunk.data.size());
  if (chunk.percent >= 100) {
    TaskSucceeded();
    return;
  }
  updateInfo.CurrentProgress = chunk.percent;
  if (downloadUpateInfoAction) downloadUpateInfoAction(updateInfo);
}

void RequestTaskQueueService::OnText(const platform::HttpTextResult& result) {
  if (!result.ok()) {
    TaskFailed(result.status, result.error);
    return;
  }
  cacheBytes = result.body;
  updateInfo.currentFrameSize = static_cast<int32_t>(cacheBytes.size());
  TaskSucceeded();
}

void RequestTaskQueueService::TaskSucceeded() {
  const uint64_t generation = generation_;
  current_->Stage = DownloadTaskStage::Complete;
  current_->DownloadResult = DownloadTaskResult::Success;
  updateInfo.CurrentProgress = 100;
  if (downloadUpateInfoAction) downloadUpateInfoAction(updateInfo);
  if (!StillCurrent(generation) || !current_) return;  // stopped by the callback

  std::shared_ptr<platform::BundleReader> bundle;
  std::string bundleError;
  if (current_->DownloadResType == DownloadResType::AssetBundle) {
    if (bundleStore_) {
      std::string rel = current_->FileName;
      if (!downloadBase_.empty() && current_->Url().starts_with(downloadBase_)) {
        rel = current_->Url().substr(downloadBase_.size());
        while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
      }
      if (!bundleStore_->Write(rel, cacheBytes, &bundleError)) {
        TaskFailed(200, bundleError);
        return;
      }
    }
    bundle = platform::BundleReader::OpenMemory(cacheBytes, &bundleError);
    if (!bundle) {
      TaskFailed(200, "not a bundle: " + bundleError);
      return;
    }
  }
  DownloadTaskData data(cacheBytes, std::move(bundle));
  const std::string url = current_->Url();
  if (current_->CompleteAction) current_->CompleteAction(url, data, current_->UserData);
  if (!StillCurrent(generation) || !current_) return;
  if (data.failure()) {
    current_->DownloadResult = DownloadTaskResult::Fail;
    AppendError(url, "200", *data.failure());
  }
  FinishTask();
}

void RequestTaskQueueService::TaskFailed(int status, std::string_view reason) {
  current_->Stage = DownloadTaskStage::Complete;
  current_->DownloadResult = DownloadTaskResult::Fail;
  AppendError(current_->Url(), std::to_string(status), reason);
  FinishTask();
}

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

void RequestTaskQueueService::FinishTask() {
  pool_.Return(std::move(current_));
  cacheBytes.clear();
  if (!downloadSortSet.empty()) {
    TakeNextTask();
    return;
  }
  if (downloadQueueCompleteAction) downloadQueueCompleteAction(errorInfoCache);
}

}  // namespace framework
