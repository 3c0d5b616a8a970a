#pragma once

#include <functional>
#include <optional>
#include <string>

#include "framework/core/object_ref.h"
#include "framework/core/update/download_res_type.h"
#include "framework/core/update/download_task_item.h"
#include "framework/core/update/download_update_info.h"

namespace framework {

// Progress of the current task.
using DownloadProgressAction = std::function<void(const DownloadUpdateInfo&)>;
// The queue ran empty: the failures' text, or nothing when every task succeeded.
using DownloadQueueCompleteAction = std::function<void(const std::optional<std::string>& error)>;
using DownloadStopAction = std::function<void()>;

// A download queue: its tasks start in priority order, several at once.
class IRequestTaskQueue {
 public:
  virtual ~IRequestTaskQueue() = default;

  virtual const DownloadUpdateInfo& UpdateInfo() const = 0;
  virtual IRequestTaskQueue& SetCallBack(DownloadProgressAction progress, DownloadQueueCompleteAction complete,
                                         DownloadStopAction stop) = 0;
  virtual IRequestTaskQueue& AddTask(std::string url, DownloadResType kind, DownloadCompleteAction completion,
                                     ObjectRef userData, platform::HttpRequestOptions options) = 0;
  IRequestTaskQueue& AddTask(std::string url, DownloadResType kind, DownloadCompleteAction completion,
                             ObjectRef userData = {}, uint64_t maxBytes = DownloadTaskItem::kNoLimit) {
    platform::HttpRequestOptions options;
    options.maxBytes = maxBytes;
    return AddTask(std::move(url), kind, std::move(completion), std::move(userData), options);
  }
  virtual void StartDownload() = 0;
  virtual void StopDownload() = 0;
  virtual size_t TaskCount() const = 0;
};

}  // namespace framework
