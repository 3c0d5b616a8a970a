#pragma once
// A download queue on an HTTP client of its own. Tasks start highest priority first, as many at once
// as the client runs (its parallelRequests()), each next one the moment a running one ends; each
// task's body is assembled apart from the others. Every callback runs on the main thread: per
// task, its progress calls (each byte counted once in currentFrameSize), the one at 100 percent,
// then its completion; the queue's completion after every task has ended. A task is never
// retried; a failed task adds "{address}下载失败[{status}]" (and the reason, when there is one) to
// the error text that the completion callback receives once the set runs empty.
//
// Do not destroy a queue inside one of its own callbacks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
                                   ObjectRef userData, platform::HttpRequestOptions options) override;
  RequestTaskQueueService& AddTask(std::string url, DownloadResType kind, DownloadCompleteAction completion,
                                   ObjectRef userData = {}, uint64_t maxBytes = DownloadTaskItem::kNoLimit) {
    IRequestTaskQueue::AddTask(std::move(url), kind, std::move(completion), std::move(userData), maxBytes);
    return *this;
  }
  // Records the task count and starts the first task. With no task queued nothing happens and the
  // completion callback is not called.
  void StartDownload() override;
  // Aborts the requests in flight and drops every queued task; no callback is called.
  void StopDownload() override;
  size_t TaskCount() const override { return downloadSortSet.size(); }

  // Clears the body buffers, the task set and the progress record.
  void Reset();
  bool running() const { return !running_.empty(); }
  // The failures so far; nothing before the first.
  const std::optional<std::string>& errorInfo() const { return errorInfoCache; }

  // Where AssetBundle tasks write their bytes before the bundle is opened: the address with
  // `downloadBase` removed, or the address's file name when the base is empty or does not match.
  void SetAssetBundleStore(platform::WritableStore* store, std::string downloadBase);

 private:
  // A task in flight and the body it has received.
  struct Running {
    uint64_t id = 0;
    std::unique_ptr<DownloadTaskItem> item;
    std::string body;
    platform::HttpDigests digests;
  };

  // Starts tasks while the client has room for them.
  void FillSlots();
  void StartTask(std::unique_ptr<DownloadTaskItem> item);
  Running* Find(uint64_t id);
  // Takes an ended task out of the running set, so that nothing its callbacks do can free it.
  std::unique_ptr<Running> Detach(uint64_t id);
  void OnChunk(uint64_t id, const platform::HttpChunk& chunk);
  void OnText(uint64_t id, const platform::HttpTextResult& result);
  void TaskSucceeded(std::unique_ptr<Running> run);
  void TaskFailed(std::unique_ptr<Running> run, int status, std::string_view reason);
  void FinishTask(std::unique_ptr<Running> run);
  void AppendError(const std::string& url, const std::string& status, std::string_view reason);
  bool StillCurrent(uint64_t generation) const { return generation == generation_; }

  std::unique_ptr<platform::IHttpClient> client_;
  DownloadTaskItemPool& pool_;
  DownloadTaskSkipList downloadSortSet;
  std::optional<std::string> errorInfoCache;
  DownloadProgressAction downloadUpateInfoAction;
  DownloadQueueCompleteAction downloadQueueCompleteAction;
  DownloadStopAction stopDownloadAction;  // kept, never called
  DownloadUpdateInfo updateInfo;

  // In the order they started.
  std::vector<std::unique_ptr<Running>> running_;
  uint64_t lastId_ = 0;
  // Bumped whenever the tasks in flight are dropped, so that a caller's callback can tell.
  uint64_t generation_ = 0;
  // Expires with the queue; answers that arrive after it are ignored.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  platform::WritableStore* bundleStore_ = nullptr;
  std::string downloadBase_;
};

}  // namespace framework
