#pragma once

#include <cstdint>
#include <string>

namespace framework {

// The progress of a download queue, handed to its progress callback.
struct DownloadUpdateInfo {
  std::string FileName;          // file name of the current task
  int32_t CurrentIndex = 0;      // tasks started so far
  int32_t TaskQueueCount = 0;    // tasks queued when the queue started
  int32_t CurrentProgress = 0;   // percent of the current file
  int32_t currentFrameSize = 0;  // bytes of the last chunk
};

}  // namespace framework
