/*
 * Keeps the developer key and application id, and passes initialisation and named events to the
 * recorder as JSON under one mutex. The setters only store their values; a record of them is made
 * by Init, so the application id has to be set first to appear there.
 */
#include "platform/analytics/attribution_sdk.h"

#include "engine/core/console.h"

namespace platform {

void AttributionSdk::SetDevKey(std::string_view developerKey) {
  std::lock_guard lock(mutex_);
  devKey_ = std::string(developerKey);
}

void AttributionSdk::SetAppId(std::string_view applicationId) {
  std::lock_guard lock(mutex_);
  appId_ = std::string(applicationId);
}

void AttributionSdk::Init(std::string_view developerKey) {
  std::lock_guard lock(mutex_);
  initialized_ = true;
  // An empty argument keeps the key given earlier to SetDevKey; a non-empty one replaces it.
  if (!developerKey.empty()) devKey_ = std::string(developerKey);
  recorder_.Record({{"sdk", "attribution"},
                    {"type", "init"},
                    {"appId", appId_},
                    {"devKey", EventRecorder::Masked(devKey_)}});
  LogLocked("initialised for " + appId_);
}

void AttributionSdk::TrackEvent(std::string_view name) {
  std::lock_guard lock(mutex_);
  ++events_;
  recorder_.Record({{"sdk", "attribution"}, {"type", "event"}, {"name", name}});
  LogLocked("event " + std::string(name));
}

void AttributionSdk::SetLogEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  log_ = enabled;
}

bool AttributionSdk::initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

std::string AttributionSdk::devKey() const {
  std::lock_guard lock(mutex_);
  return devKey_;
}

std::string AttributionSdk::appId() const {
  std::lock_guard lock(mutex_);
  return appId_;
}

uint64_t AttributionSdk::eventsReceived() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// Clears this object only: lines already recorded and the recorder's own count remain.
void AttributionSdk::Reset() {
  std::lock_guard lock(mutex_);
  initialized_ = false;
  log_ = false;
  devKey_.clear();
  appId_.clear();
  events_ = 0;
}

void AttributionSdk::LogLocked(const std::string& line) const {
  if (log_) engine::Console::Log("[attribution] " + line);
}

AttributionSdk& AttributionSdk::Instance() {
  // Never deleted, so the object and its mutex stay usable by threads or destructors still running
  // at process exit.
  static AttributionSdk* sdk = new AttributionSdk(EventRecorder::Instance());
  return *sdk;
}

}  // namespace platform
