#include "framework/core/update/http_client_factory.h"

#ifdef __EMSCRIPTEN__
#include "platform/io/unavailable_http_client.h"
#else
#include "platform/io/curl_http_client.h"
#endif

namespace framework {

std::unique_ptr<platform::IHttpClient> MakeDefaultHttpClient() {
#ifdef __EMSCRIPTEN__
  return std::make_unique<platform::UnavailableHttpClient>("no HTTP transport in the browser build yet");
#else
  return std::make_unique<platform::CurlHttpClient>();
#endif
}

HttpClientFactory CurlHttpClientFactory(platform::HttpSettings settings) {
  return [settings]() -> std::unique_ptr<platform::IHttpClient> {
    return std::make_unique<platform::CurlHttpClient>(settings);
  };
}

}  // namespace framework
