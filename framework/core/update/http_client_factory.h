#pragma once

#include <functional>
#include <memory>

#include "platform/io/http_client.h"

namespace framework {

// Makes one HTTP client; every queue and request service owns the client it is given.
using HttpClientFactory = std::function<std::unique_ptr<platform::IHttpClient>()>;

// A CurlHttpClient with default settings on the main-thread queue (the browser build: a client that
// fails every request, until its fetch transport lands).
std::unique_ptr<platform::IHttpClient> MakeDefaultHttpClient();
// Makes CurlHttpClients with `settings` on the main-thread queue (the browser build: as above).
HttpClientFactory CurlHttpClientFactory(platform::HttpSettings settings);

}  // namespace framework
