#pragma once
// The install-attribution stand-in: takes the account's developer key, the application id and
// named events (no values), and records each call, with its time, through an EventRecorder. Its own
// log lines go to the console once enabled. Safe from any thread. The developer key is never
// written in clear.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/analytics/event_recorder.h"

namespace platform {

class AttributionSdk {
 public:
  explicit AttributionSdk(EventRecorder& recorder) : recorder_(recorder) {}

  void SetDevKey(std::string_view developerKey);
  void SetAppId(std::string_view applicationId);
  void Init(std::string_view developerKey);
  void TrackEvent(std::string_view name);
  void SetLogEnabled(bool enabled);

  bool initialized() const;
  std::string devKey() const;
  std::string appId() const;
  uint64_t eventsReceived() const;
  // Forgets keys, initialisation, the log setting and the count (tests, a new run).
  void Reset();

  // The process-wide SDK, recording through EventRecorder::Instance().
  static AttributionSdk& Instance();

 private:
  void LogLocked(const std::string& line) const;

  EventRecorder& recorder_;
  mutable std::mutex mutex_;
  bool initialized_ = false;
  bool log_ = false;
  std::string devKey_;
  std::string appId_;
  uint64_t events_ = 0;
};

}  // namespace platform
