#pragma once
// One-shot requests on an HTTP client of its own. Callbacks run on the main thread; none runs
// after the service is destroyed. Do not destroy it inside one of its own callbacks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/update/http_client_factory.h"
#include "platform/io/http_client.h"

namespace framework {

class HttpRequestService {
 public:
  using TextCallback = std::function<void(const std::optional<std::string>& text)>;
  using BytesCallback = std::function<void(std::string bytes)>;
  // The HTTP status (0 when the server never answered) and the client's reason, if any.
  using FailureCallback = std::function<void(int status, std::string_view error)>;
  using ProgressCallback = std::function<void(int percent)>;

  explicit HttpRequestService(std::unique_ptr<platform::IHttpClient> client = MakeDefaultHttpClient());
  ~HttpRequestService();
  HttpRequestService(const HttpRequestService&) = delete;
  HttpRequestService& operator=(const HttpRequestService&) = delete;

  // The text, or nothing after logging Error "下载失败 = {address} 错误码 = {name},{status}". A
  // success with an empty body answers an empty text, so that a caller waiting for the answer
  // always hears one. An empty address logs the warning "请求路径不能为空" and does nothing.
  void GetString(std::string address, TextCallback callback);
  // A streamed request: `progress` per chunk, then `success` with the whole body or `failure`.
  // Each request assembles its own body, so requests may overlap. A body longer than maxBytes
  // fails.
  void GetBytes(std::string address, BytesCallback success, FailureCallback failure = {},
                ProgressCallback progress = {}, uint64_t maxBytes = UINT64_MAX);
  // The same with the transfer's options (cap, expected size and so deadline, digests).
  void GetBytes(std::string address, BytesCallback success, FailureCallback failure, ProgressCallback progress,
                platform::HttpRequestOptions options);
  // Cancels every request in flight; none of their callbacks runs.
  void Abort();

  // "OK", "NotFound", … for an HTTP status; "NoAnswer" for 0, "Status" otherwise.
  static std::string_view StatusName(int status);

 private:
  std::unique_ptr<platform::IHttpClient> client_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace framework
