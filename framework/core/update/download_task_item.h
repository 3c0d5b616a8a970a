#pragma once
// One queued download. Records come from a shared pool (DownloadTaskItemPool) and go back to it
// when their task ends; a record handed back is cleared.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/object_ref.h"
#include "framework/core/update/download_res_type.h"
#include "framework/core/update/download_task_data.h"
#include "platform/io/http_client.h"

namespace framework {

enum class DownloadTaskStage { None, Ready, Downloading, Complete };
enum class DownloadTaskResult { Success, Fail };

// (address, data, user data) of a task that succeeded.
using DownloadCompleteAction =
    std::function<void(const std::string& url, DownloadTaskData& data, const ObjectRef& userData)>;

class DownloadTaskItem {
 public:
  // No cap on the body beyond the client's own.
  static constexpr uint64_t kNoLimit = UINT64_MAX;

  const std::string& Url() const { return url_; }
  // Also sets FileName to the address's last path segment (query and fragment left out).
  void SetUrl(std::string url);
  std::string FileName;
  DownloadCompleteAction CompleteAction;
  DownloadTaskStage Stage = DownloadTaskStage::Ready;
  DownloadTaskResult DownloadResult = DownloadTaskResult::Success;
  framework::DownloadResType DownloadResType = framework::DownloadResType::ByteArray;
  int32_t downloadPriority = 0;
  ObjectRef UserData;
  // Tasks are not retried.
  int32_t retryCount = 0;
  int32_t remainingRetries = 0;
  // The transfer's cap, expected size (its deadline) and the digests computed as it arrives.
  platform::HttpRequestOptions options;

  // Back to the state of a new record.
  void Reset();

 private:
  std::string url_;
};

}  // namespace framework
