#pragma once
// A small tmpfs mounted over a folder for one test (disk full, read-only data folder), unmounted
// when it ends. Needs the right to mount (root with CAP_SYS_ADMIN); Mount says why not otherwise,
// and the test skips.

#include <cstdint>
#include <filesystem>
#include <string>

namespace crashtest {

class ScratchMount {
 public:
  ScratchMount() = default;
  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  // Mounts a tmpfs of `bytes` over `folder` (made when missing). False with `why` when not allowed.
  bool Mount(const std::filesystem::path& folder, uint64_t bytes, std::string& why);
  // Makes the mount read-only (what was written stays readable) or writable again.
  bool SetReadOnly(bool readOnly, std::string& why);

 private:
  std::filesystem::path folder_;
  uint64_t bytes_ = 0;
  bool mounted_ = false;
};

}  // namespace crashtest
