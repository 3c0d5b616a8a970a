/*
 * Passes requests to the owned client and turns its answers into the caller's callbacks: one
 * answer for text, a run of chunks for bytes. Each request's lambda holds a weak reference to
 * alive_ and no pointer to the service, so an answer that arrives after destruction is dropped
 * before a callback is touched. An empty address is refused before the client sees it, and then no
 * callback runs.
 */
#include "framework/core/update/http_request_service.h"

#include "framework/core/log/log.h"

namespace framework {

HttpRequestService::HttpRequestService(std::unique_ptr<platform::IHttpClient> client) : client_(std::move(client)) {}

HttpRequestService::~HttpRequestService() {
  // alive_ has not expired yet at this point; it goes after this body and before client_, since
  // members are destroyed in reverse order.
  if (client_) client_->Abort();
}

void HttpRequestService::Abort() {
  if (client_) client_->Abort();
}

std::string_view HttpRequestService::StatusName(int status) {
  switch (status) {
    case 0: return "NoAnswer";
    case 200: return "OK";
    case 204: return "NoContent";
    case 206: return "PartialContent";
    case 301: return "MovedPermanently";
    case 302: return "Found";
    case 304: return "NotModified";
    case 400: return "BadRequest";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "NotFound";
    case 408: return "RequestTimeout";
    case 416: return "RequestedRangeNotSatisfiable";
    case 429: return "TooManyRequests";
    case 500: return "InternalServerError";
    case 502: return "BadGateway";
    case 503: return "ServiceUnavailable";
    case 504: return "GatewayTimeout";
    // The log line carries the number beside the name, so 418 reads "Status,418" and stays
    // identifiable.
    default: return "Status";
  }
}

void HttpRequestService::GetString(std::string address, TextCallback callback) {
  if (address.empty()) {
    Log::Warning("请求路径不能为空");
    return;
  }
  std::weak_ptr<char> alive = alive_;
  // Kept for the log line, as address itself is moved into the call.
  std::string url = address;
  client_->GetText(std::move(address), [alive, url, callback = std::move(callback)](const platform::HttpTextResult& r) {
    if (alive.expired()) return;
    if (!r.ok()) {
      std::string line = "下载失败 = " + url + " 错误码 = " + std::string(StatusName(r.status)) + "," +
                         std::to_string(r.status);
      if (!r.error.empty()) line += " (" + r.error + ")";
      Log::Error(line);
      if (callback) callback(std::nullopt);
      return;
    }
    if (callback) callback(r.body);
  });
}

void HttpRequestService::GetBytes(std::string address, BytesCallback success, FailureCallback failure,
                                  ProgressCallback progress, uint64_t maxBytes) {
  platform::HttpRequestOptions options;
  options.maxBytes = maxBytes;
  GetBytes(std::move(address), std::move(success), std::move(failure), std::move(progress), options);
}

void HttpRequestService::GetBytes(std::string address, BytesCallback success, FailureCallback failure,
                                  ProgressCallback progress, platform::HttpRequestOptions options) {
  if (address.empty()) {
    Log::Warning("请求路径不能为空");
    return;
  }
  std::weak_ptr<char> alive = alive_;
  client_->GetStream(std::move(address), options,
                     [alive, success = std::move(success), failure = std::move(failure),
                      progress = std::move(progress)](const platform::HttpChunk& chunk) {
                       if (alive.expired()) return;
                       if (!chunk.ok) {
                         // A failed chunk reports neither progress nor a body.
                         if (failure) failure(chunk.status, chunk.error);
                         return;
                       }
                       if (progress) progress(chunk.percent);
                       // Chunks without a body only report progress; the body is handed over after
                       // the progress call of its own chunk.
                       if (chunk.body && success) success(std::move(*chunk.body));
                     });
}

}  // namespace framework
