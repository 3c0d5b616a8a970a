/*
 * Turns a start and each event into a JSON record for the recorder, and echoes them to the console
 * while logging is on. Public methods hold this object's mutex throughout, so fields, record and
 * log line stay in step across threads. The recorder locks its own mutex inside that one, and
 * never calls back into an SDK, so the order cannot reverse. Events count and are recorded even
 * before a start.
 */
#include "platform/analytics/analytics_sdk.h"

#include "engine/core/console.h"

namespace platform {

void AnalyticsSdk::Start(std::string_view applicationKey, std::string_view channel) {
  std::lock_guard lock(mutex_);
  started_ = true;
  applicationKey_ = std::string(applicationKey);
  channel_ = std::string(channel);
  recorder_.Record({{"sdk", "analytics"},
                    {"type", "start"},
                    {"channel", channel_},
                    {"appKey", EventRecorder::Masked(applicationKey_)}});
  LogLocked("started, channel " + channel_);
}

void AnalyticsSdk::SetLogEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  log_ = enabled;
  // Comes after the assignment, so enabling prints this line and disabling prints nothing.
  LogLocked("log output enabled");
}

void AnalyticsSdk::SendEvent(std::string_view eventId, std::string_view label) {
  std::lock_guard lock(mutex_);
  ++events_;
  recorder_.Record({{"sdk", "analytics"}, {"type", "event"}, {"id", eventId}, {"label", label}});
  LogLocked("event " + std::string(eventId) + " label \"" + std::string(label) + "\"");
}

bool AnalyticsSdk::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

std::string AnalyticsSdk::applicationKey() const {
  std::lock_guard lock(mutex_);
  return applicationKey_;
}

std::string AnalyticsSdk::channel() const {
  std::lock_guard lock(mutex_);
  return channel_;
}

bool AnalyticsSdk::logEnabled() const {
  std::lock_guard lock(mutex_);
  return log_;
}

uint64_t AnalyticsSdk::eventsReceived() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void AnalyticsSdk::Reset() {
  std::lock_guard lock(mutex_);
  started_ = false;
  log_ = false;
  applicationKey_.clear();
  channel_.clear();
  events_ = 0;
}

// The caller holds mutex_, which is not recursive; locking it here would deadlock.
void AnalyticsSdk::LogLocked(const std::string& line) const {
  if (log_) engine::Console::Log("[analytics] " + line);
}

AnalyticsSdk& AnalyticsSdk::Instance() {
  static AnalyticsSdk* sdk = new AnalyticsSdk(EventRecorder::Instance());
  return *sdk;
}

}  // namespace platform
