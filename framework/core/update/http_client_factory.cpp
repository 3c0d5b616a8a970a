#include "framework/core/update/http_client_factory.h"

#ifdef __EMSCRIPTEN__
#include "platform/io/unavailable_http_client.h"
#else
#include "platform/io/curl_http_client.h"
#endif

namespace framework {

namespace {
std::unique_ptr<platform::IHttpClient> MakeClient(const platform::HttpSettings& settings) {
#ifdef __EMSCRIPTEN__
  (void)settings;
  return std::make_unique<platform::UnavailableHttpClient>("no HTTP transport in the browser build yet");
#else
  return std::make_unique<platform::CurlHttpClient>(settings);
#endif
}
}  // namespace

std::unique_ptr<platform::IHttpClient> MakeDefaultHttpClient() { return MakeClient(platform::HttpSettings{}); }

HttpClientFactory CurlHttpClientFactory(platform::HttpSettings settings) {
  // The settings are captured by value, so the factory may outlive the caller's copy and gives
  // each client the same ones.
  return [settings]() -> std::unique_ptr<platform::IHttpClient> { return MakeClient(settings); };
}

}  // namespace framework
