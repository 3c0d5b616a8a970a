#pragma once
// The analytics stand-in: takes events (an id and a text label) and records each one, with its
// time, through an EventRecorder. Its own log lines go to the console once enabled. Safe from any
// thread. The application key is never written in clear.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/analytics/event_recorder.h"

namespace platform {

class AnalyticsSdk {
 public:
  explicit AnalyticsSdk(EventRecorder& recorder) : recorder_(recorder) {}

  void Start(std::string_view applicationKey, std::string_view channel);
  void SetLogEnabled(bool enabled);
  void SendEvent(std::string_view eventId, std::string_view label);

  bool started() const;
  std::string applicationKey() const;
  std::string channel() const;
  bool logEnabled() const;
  uint64_t eventsReceived() const;
  // Forgets the start, the log setting and the count (tests, a new run).
  void Reset();

  // The process-wide SDK, recording through EventRecorder::Instance().
  static AnalyticsSdk& Instance();

 private:
  void LogLocked(const std::string& line) const;

  EventRecorder& recorder_;
  mutable std::mutex mutex_;
  bool started_ = false;
  bool log_ = false;
  std::string applicationKey_;
  std::string channel_;
  uint64_t events_ = 0;
};

}  // namespace platform
