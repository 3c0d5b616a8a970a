#pragma once

namespace framework {

// What the resource update reports to its progress callback.
struct AssetBundleUpdateProgressInfo {
  // 0 to 0.95 during a download; the last 5 % belong to the steps that follow it.
  float Progress = 0.0f;
  // Whole KB per second since the download began; 0 before the first tick of the speed timer.
  float Speed = 0.0f;
};

}  // namespace framework
