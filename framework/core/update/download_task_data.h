#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/io/bundle_reader.h"
#include "platform/io/http_client.h"

namespace framework {

// What a finished download hands to its completion. `bytes` (the body, or the text of a text
// task) is valid only during the completion. A completion that cannot use the data (a file that
// fails its check, a write that fails) calls Fail(), and the queue counts the task as failed.
class DownloadTaskData {
 public:
  explicit DownloadTaskData(std::string_view bytes, std::shared_ptr<platform::BundleReader> bundle = nullptr,
                            platform::HttpDigests digests = {})
      : bytes_(bytes), bundle_(std::move(bundle)), digests_(std::move(digests)) {}

  std::string_view bytes() const { return bytes_; }
  std::string_view text() const { return bytes_; }
  // The bundle of an AssetBundle task; null for the other kinds.
  const std::shared_ptr<platform::BundleReader>& bundle() const { return bundle_; }

  // The digests the task asked for, computed while the bytes arrived; empty ones were not asked.
  const platform::HttpDigests& digests() const { return digests_; }

  void Fail(std::string error) { error_ = std::move(error); }
  const std::optional<std::string>& failure() const { return error_; }

 private:
  std::string_view bytes_;
  std::shared_ptr<platform::BundleReader> bundle_;
  platform::HttpDigests digests_;
  std::optional<std::string> error_;
};

}  // namespace framework
