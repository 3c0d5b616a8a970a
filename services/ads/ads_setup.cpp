/*
 * Rebuilds, steps and takes down advertising and analytics as one unit. Configure finishes all
 * reading and checking before it touches a shared object, then resets the managers, the network,
 * the queue and the recorder, and installs the new options. After that, Pump has to run each frame
 * to carry events from the network to the advertising manager.
 */
#include "services/ads/ads_setup.h"

#include <optional>

#include "platform/ads/ad_network.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/analytics/attribution_sdk.h"
#include "platform/analytics/event_recorder.h"
#include "platform/main_thread_queue.h"
#include "platform/settings_file.h"
#include "services/ads/ads_manager.h"
#include "services/ads/ads_settings.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_settings.h"
#include "services/analytics/attribution_manager.h"

namespace services {

bool AdsSetup::Configure(const Options& options, std::string& error) {
  platform::SettingsFile file;
  const std::filesystem::path settingsPath =
      options.dataDir.empty() ? std::filesystem::path() : options.dataDir / platform::SettingsFile::kFileName;
  if (!settingsPath.empty() && !file.Load(settingsPath, error)) return false;
  AdsSettings base = AdsSettings::Defaults();
  // The front end's values enter as the base, so keys in the file override them one by one.
  base.network = options.network;
  std::optional<AdsSettings> ads = AdsSettings::Read(file, error, base);
  if (!ads) return false;
  std::optional<AnalyticsSettings> analytics = AnalyticsSettings::Read(file, error);
  if (!analytics) return false;

  // The old manager first, so that its adverts go before the network forgets them.
  AdsManager::Reset();
  AnalyticsManager::Reset();
  AttributionManager::Reset();
  platform::AdNetwork::Instance().Reset(ads->network);
  platform::MainThreadQueue::ResetForTests();
  platform::EventRecorder::Instance().Open(
      options.dataDir.empty() ? std::filesystem::path() : options.dataDir / platform::EventRecorder::kFileName,
      {analytics->recordMaxBytes, analytics->recordFilesKept});
  platform::AnalyticsSdk::Instance().Reset();
  platform::AttributionSdk::Instance().Reset();

  AnalyticsManager::Options analyticsOptions;
  analyticsOptions.settings = *analytics;
  AnalyticsManager::Install(std::move(analyticsOptions));
  AttributionManager::Options attributionOptions;
  attributionOptions.settings = *analytics;
  AttributionManager::Install(std::move(attributionOptions));
  AdsManager::Options adsOptions;
  adsOptions.settings = std::move(*ads);
  AdsManager::Install(std::move(adsOptions));
  return true;
}

void AdsSetup::Pump(double frameSeconds) {
  // The order lets an event raised by this time step be delivered in the same frame. Retries come
  // last, so a successful load drained here cancels a countdown before it can run out.
  platform::AdNetwork::Instance().AdvanceTime(frameSeconds);
  platform::MainThreadQueue::Instance().Drain();
  AdsManager::AdvanceAll(frameSeconds);
}

void AdsSetup::Shutdown() {
  AdsManager::Reset();
  AnalyticsManager::Reset();
  AttributionManager::Reset();
  platform::AdNetwork::Instance().Reset();
  // Cleared after the network reset, so that actions queued while the adverts are destroyed are
  // dropped too.
  platform::MainThreadQueue::Instance().Clear();
  platform::EventRecorder::Instance().Close();
}

}  // namespace services
