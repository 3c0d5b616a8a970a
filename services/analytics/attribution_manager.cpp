/*
 * Keeps one attribution manager in a process-wide slot and starts the SDK through it. Inst()
 * builds the manager from the slot's options, which Install() replaces after dropping the old
 * manager; StartSdk() then acts once per manager.
 */
#include "services/analytics/attribution_manager.h"

#include "platform/analytics/attribution_sdk.h"

namespace services {

namespace {

struct Slot {
  std::unique_ptr<AttributionManager> instance;
  AttributionManager::Options options;
};

Slot& TheSlot() {
  static Slot* slot = new Slot();
  return *slot;
}

}  // namespace

AttributionManager& AttributionManager::Inst() {
  Slot& slot = TheSlot();
  if (!slot.instance) slot.instance = std::make_unique<AttributionManager>(slot.options);
  return *slot.instance;
}

void AttributionManager::Install(Options options) {
  Slot& slot = TheSlot();
  // References obtained from Inst() before this are dangling afterwards.
  slot.instance.reset();
  slot.options = std::move(options);
}

AttributionManager::AttributionManager(Options options)
    : settings_(std::move(options.settings)),
      sdk_(options.sdk ? *options.sdk : platform::AttributionSdk::Instance()) {}

void AttributionManager::StartSdk() {
  if (isInitSDK_) return;
  isInitSDK_ = true;
  // The key and application id are set before Init(), and the start event follows it.
  sdk_.SetDevKey(settings_.attributionDevKey);
  sdk_.SetAppId(settings_.packageId);
  sdk_.Init(settings_.attributionDevKey);
  sdk_.TrackEvent("APP_START");
}

}  // namespace services
