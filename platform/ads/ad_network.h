#pragma once
// The local advertising network: a stand-in for an advertising SDK that behaves like one.
//
// Loads complete asynchronously on the network's worker thread after the configured latency, and
// every advert event is raised on that thread, so that clients must hand events over to the main
// thread as they would with a real SDK. A shown interstitial or rewarded video is a full-screen
// house advert (HouseAdvertView) that closes itself after the configured time or by its close
// button; a loaded banner is drawn at its position (BannerView). Views are made in the scene of
// engine::Engine::Current() when there is one; without an engine the network works the same,
// unseen.
//
// SDK operations (SetGdprConsent … CreateInterstitial and the advert objects' own) are called on
// the main thread. Host operations configure and step the network; the "user" operations stand for
// the person in front of the screen (the views' buttons call them, so can tests).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ads/ad_error.h"
#include "platform/ads/ad_network_config.h"
#include "platform/ads/advert.h"

namespace platform {

class BannerAd;
class InterstitialAd;
class RewardedVideoAd;

class AdNetwork {
 public:
  explicit AdNetwork(AdNetworkConfig config = {});
  // Stops the worker; events not yet raised are dropped.
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // --- SDK ------------------------------------------------------------------------------
  // Records the user's data-protection consent; to be declared before Initialize.
  void SetGdprConsent(bool consent);
  // Makes the network ready for adverts; loads requested before it fail with "not-initialized".
  void Initialize(std::string_view applicationId);
  std::shared_ptr<BannerAd> CreateBanner(std::string adUnitId);
  std::shared_ptr<RewardedVideoAd> CreateRewardedVideo(std::string adUnitId);
  std::shared_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId);

  // --- the user -------------------------------------------------------------------------
  // Closes the advert if it is the one shown full-screen.
  void UserCloses(Advert& advert);
  // Clicks a displayed banner or the advert shown full-screen.
  void UserClicks(Advert& advert);

  // --- host -----------------------------------------------------------------------------
  void Configure(const AdNetworkConfig& config);
  AdNetworkConfig config() const;
  // Stepped clock only: advances the network's time and returns once every event due by then has
  // been raised. Call once per frame before the main-thread queue is drained. Without a stepped
  // clock it does nothing.
  void AdvanceTime(double seconds);
  // Waits until no work is pending or in progress; false when `timeout` passed first (with a
  // stepped clock, work due later than the network's time stays pending).
  bool WaitUntilIdle(std::chrono::milliseconds timeout);
  // Destroys every advert, drops pending work, forgets consent and initialisation and starts
  // again with `config` (tests, a new run).
  void Reset(AdNetworkConfig config = {});

  // --- inspection -----------------------------------------------------------------------
  bool initialized() const;
  std::optional<bool> gdprConsent() const;
  std::string applicationId() const;
  // Adverts of that kind created and not destroyed (whatever their state).
  int LiveCount(AdKind kind) const;
  // An interstitial or rewarded video is on screen.
  bool IsShowingFullScreen() const;

  // The process-wide network, created on first use.
  static AdNetwork& Instance();

 private:
  friend class Advert;
  friend class RewardedVideoAd;
  friend class InterstitialAd;

  enum class TaskKind { LoadDone, Opened, Clicked, VideoDone, Closed };
  struct Task {
    std::weak_ptr<Advert> advert;
    TaskKind kind;
    uint64_t epoch;
    std::optional<AdError> error;
  };
  using TaskKey = std::pair<double, uint64_t>;  // due time, then order of scheduling

  AdState StateOf(const Advert& advert) const;
  uint64_t EpochOf(const Advert& advert) const;
  void StartLoad(Advert& advert);
  void ShowAdvert(Advert& advert);
  void DestroyAdvert(Advert& advert);

  template <class T>
  std::shared_ptr<T> Register(std::shared_ptr<T> advert);
  // The following take the lock as held.
  double NowLocked() const;
  void ScheduleLocked(double delay, Advert& advert, TaskKind kind, std::optional<AdError> error = std::nullopt);
  std::optional<AdError> DrawLoadOutcomeLocked();
  void LogLocked(const std::string& line) const;

  void WorkerLoop();
  void Execute(Task task);
  void OpenView(const std::shared_ptr<Advert>& advert);

  mutable std::mutex mutex_;
  std::condition_variable workCv_;  // new work, a new time or stop
  std::condition_variable idleCv_;  // a task finished
  AdNetworkConfig config_;
  std::mt19937_64 rng_;
  std::chrono::steady_clock::time_point start_;
  double steppedNow_ = 0.0;
  uint64_t nextTaskSeq_ = 0;
  std::map<TaskKey, Task> tasks_;
  bool busy_ = false;
  bool stop_ = false;
  bool initialized_ = false;
  std::optional<bool> consent_;
  std::string applicationId_;
  std::vector<std::weak_ptr<Advert>> adverts_;
  std::weak_ptr<Advert> fullScreen_;
  std::thread worker_;
};

}  // namespace platform
