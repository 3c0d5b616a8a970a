/*
 * Mounts, remounts and detaches a size-capped tmpfs; the folder, size and flag are stored only
 * once the mount succeeds, and the later calls work from them.
 */
#include "tests/crash/scratch_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace crashtest {

bool ScratchMount::Mount(const std::filesystem::path& folder, uint64_t bytes, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why = "cannot mount a tmpfs on " + folder.string() + " (" + std::strerror(errno) +
          "; needs root with CAP_SYS_ADMIN)";
    return false;
  }
  folder_ = folder;
  bytes_ = bytes;
  mounted_ = true;
  return true;
}

bool ScratchMount::SetReadOnly(bool readOnly, std::string& why) {
  const std::string options = "size=" + std::to_string(bytes_);
  // The flags replace the earlier ones, so nosuid and nodev are repeated, and leaving out
  // MS_RDONLY makes the mount writable again.
  const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    why = "cannot remount " + folder_.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

ScratchMount::~ScratchMount() {
  // MNT_DETACH takes the mount out of the tree even while a file in it is open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace crashtest
