/*
 * Turns a load error into one log line; a code without a name here still shows its number, beside
 * "unknown".
 */
#include "platform/ads/ad_error.h"

namespace platform {

std::string AdError::ToString() const {
  const char* name = "unknown";
  switch (code) {
    case AdErrorCode::NotInitialized: name = "not-initialized"; break;
    case AdErrorCode::NetworkError: name = "network-error"; break;
    case AdErrorCode::NoFill: name = "no-fill"; break;
  }
  return std::to_string(static_cast<int>(code)) + " " + name + ": " + message;
}

}  // namespace platform
