#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/core/update/download_task_item.h"

namespace framework {

// Task records for reuse: created with kInitialSize records; Take() makes a new one when none is
// free. Main thread.
class DownloadTaskItemPool {
 public:
  static constexpr size_t kInitialSize = 100;

  DownloadTaskItemPool();

  // A record in its new state (Stage Ready).
  std::unique_ptr<DownloadTaskItem> Take();
  // Clears the record and keeps it for a later Take(). Null is ignored.
  void Return(std::unique_ptr<DownloadTaskItem> item);
  size_t freeCount() const { return free_.size(); }

  // The pool the download queues share.
  static DownloadTaskItemPool& Instance();

 private:
  std::vector<std::unique_ptr<DownloadTaskItem>> free_;
};

}  // namespace framework
