#pragma once
// Why an advert failed to load. Its text form is meant for log lines only.

#include <string>

namespace platform {

enum class AdErrorCode { NotInitialized = 1, NetworkError = 2, NoFill = 3 };

struct AdError {
  AdErrorCode code = AdErrorCode::NetworkError;
  std::string message;

  // "<code> <name>: <message>", e.g. "3 no-fill: no advert to fill the request".
  std::string ToString() const;
};

}  // namespace platform
