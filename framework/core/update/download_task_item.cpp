/*
 * Derives a task's file name from its address and resets records for reuse.
 */
#include "framework/core/update/download_task_item.h"

namespace framework {

void DownloadTaskItem::SetUrl(std::string url) {
  url_ = std::move(url);
  std::string_view path(url_);
  // Cut first, since a query may hold slashes: "a/b.dat?x=c/d" gives "b.dat".
  if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
  auto slash = path.rfind('/');
  FileName = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void DownloadTaskItem::Reset() { *this = DownloadTaskItem(); }

}  // namespace framework
