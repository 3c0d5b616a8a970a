#pragma once

namespace framework {

// Something of the event bus that can release everything it holds.
class IEventDispose {
 public:
  virtual ~IEventDispose() = default;
  virtual void Dispose() = 0;
};

}  // namespace framework
