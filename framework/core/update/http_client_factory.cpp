#include "framework/core/update/http_client_factory.h"

#include "platform/io/curl_http_client.h"

namespace framework {

std::unique_ptr<platform::IHttpClient> MakeDefaultHttpClient() {
  return std::make_unique<platform::CurlHttpClient>();
}

HttpClientFactory CurlHttpClientFactory(platform::HttpSettings settings) {
  return [settings]() -> std::unique_ptr<platform::IHttpClient> {
    return std::make_unique<platform::CurlHttpClient>(settings);
  };
}

}  // namespace framework
