#include "framework/core/update/download_task_item_pool.h"

namespace framework {

DownloadTaskItemPool::DownloadTaskItemPool() {
  free_.reserve(kInitialSize);
  for (size_t i = 0; i < kInitialSize; ++i) free_.push_back(std::make_unique<DownloadTaskItem>());
}

std::unique_ptr<DownloadTaskItem> DownloadTaskItemPool::Take() {
  if (free_.empty()) return std::make_unique<DownloadTaskItem>();
  auto item = std::move(free_.back());
  free_.pop_back();
  return item;
}

void DownloadTaskItemPool::Return(std::unique_ptr<DownloadTaskItem> item) {
  if (!item) return;
  item->Reset();
  free_.push_back(std::move(item));
}

DownloadTaskItemPool& DownloadTaskItemPool::Instance() {
  // Never destroyed: a queue that outlives static destruction (one held by a process-wide
  // service) still hands its records back.
  static auto* pool = new DownloadTaskItemPool;
  return *pool;
}

}  // namespace framework
