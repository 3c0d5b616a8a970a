#pragma once
// A download queue: its tasks run strictly one at a time, highest priority first, on an HTTP
// client of its own. Every callback runs on the main thread. A task is never retried; a failed
// task adds "{address}下载失败[{status}]" (and the reason, when there is one) to the error text
// that the completion callback receives once the set runs empty.
//
// Do not destroy a queue inside one of its own callbacks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/update/download_task_item_pool.h"
#include "framework/core/update/download_task_skip_list.h"
#include "framework/core/update/http_client_factory.h"
#include "framework/core/update/i_request_task_queue.h"
#include "platform/io/http_client.h"
#include "platform/io/writable_store.h"

namespace framework {

class RequestTaskQueueService : public IRequestTaskQueue {
 public:
  explicit RequestTaskQueueService(std::unique_ptr<platform::IHttpClient> client = MakeDefaultHttpClient(),
                                   DownloadTaskItemPool& pool = DownloadTaskItemPool::Instance());
  ~RequestTaskQueueService() override;
  RequestTaskQueueService(const RequestTaskQueueService&) = delete;
  RequestTaskQueueService& operator=(const RequestTaskQueueService&) = delete;

  const DownloadUpdateInfo& UpdateInfo() const override { return updateInfo; }
  RequestTaskQueueService& SetCallBack(DownloadProgressAction progress, DownloadQueueCompleteAction complete,
                                       DownloadStopAction stop = {}) override;
  // An empty address logs the warning "请求路径不能为空" and adds nothing. A streamed body longer
  // than maxBytes fails the task.
  RequestTaskQueueService& AddTask(std::string url, DownloadResType kind, DownloadCompleteAction completion,
                                   ObjectRef userData = {}, uint64_t maxBytes = DownloadTaskItem::kNoLimit) override;
  // Records the task count and starts the first task. With no task queued nothing happens and the
  // completion callback is not called.
  void StartDownload() override;
  // Aborts the request in flight and drops every queued task; no callback is called.
  void StopDownload() override;
  size_t TaskCount() const override { return downloadSortSet.size(); }

  // Clears the body buffer, the task set and the progress record.
  void Reset();
  bool running() const { return current_ != nullptr; }
  // The failures so far; nothing before the first.
  const std::optional<std::string>& errorInfo() const { return errorInfoCache; }

  // Where AssetBundle tasks write their bytes before the bundle is opened: the address with
  // `downloadBase` removed, or the address's file name when the base is empty or does not match.
  void SetAssetBundleStore(platform::WritableStore* store, std::string downloadBase);

 private:
  void TakeNextTask();
  void OnChunk(const platform::HttpChunk& chunk);
  void OnText(const platform::HttpTextResult& result);
  void TaskSucceeded();
  void TaskFailed(int status, std::string_view reason);
  void FinishTask();
  void AppendError(const std::string& url, const std::string& status, std::string_view reason);
  bool StillCurrent(uint64_t generation) const { return generation == generation_; }

  std::unique_ptr<platform::IHttpClient> client_;
  DownloadTaskItemPool& pool_;
  std::string cacheBytes;
  DownloadTaskSkipList downloadSortSet;
  std::optional<std::string> errorInfoCache;
  DownloadProgressAction downloadUpateInfoAction;
  DownloadQueueCompleteAction downloadQueueCompleteAction;
  DownloadStopAction stopDownloadAction;  // kept, never called
  DownloadUpdateInfo updateInfo;

  std::unique_ptr<DownloadTaskItem> current_;
  // Bumped whenever the task in flight is dropped, so that a late answer to it is ignored.
  uint64_t generation_ = 0;
  // Expires with the queue; answers that arrive after it are ignored.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  platform::WritableStore* bundleStore_ = nullptr;
  std::string downloadBase_;
};

}  // namespace framework
