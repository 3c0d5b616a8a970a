/*
 * Supplies the curl-backed client that queues and request services use by default.
 */
#include "framework/core/update/http_client_factory.h"

#include "platform/io/curl_http_client.h"

namespace framework {

std::unique_ptr<platform::IHttpClient> MakeDefaultHttpClient() {
  return std::make_unique<platform::CurlHttpClient>();
}

}  // namespace framework
