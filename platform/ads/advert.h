#pragma once
// One advert object of the local advertising network: a banner, a rewarded video or an
// interstitial for one ad unit. Made only by AdNetwork (CreateBanner, …), always owned by a
// shared_ptr, so that work in flight on the network's worker thread can tell a released advert.
//
// Load(), Show() and Destroy() are called on the main thread, as the operations of a real SDK are.
// Events are raised on the network's worker thread, one at a time per advert.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "platform/ads/ad_error.h"

namespace platform {

class AdNetwork;

enum class AdKind { Banner, RewardedVideo, Interstitial };

// Created → Loading → Loaded or Failed; Loaded → Showing → Created (a shown advert must be loaded
// again); any → Destroyed. A destroyed advert raises nothing more of what it was doing, but may be
// asked to load again, as the SDK allows: it then starts over, with the handlers it had.
enum class AdState { Created, Loading, Loaded, Failed, Showing, Destroyed };

class Advert : public std::enable_shared_from_this<Advert> {
 public:
  virtual ~Advert() = default;
  Advert(const Advert&) = delete;
  Advert& operator=(const Advert&) = delete;

  AdKind kind() const { return kind_; }
  const std::string& adUnitId() const { return adUnitId_; }
  AdNetwork& network() const { return network_; }
  // Any thread.
  AdState state() const;
  bool destroyed() const { return state() == AdState::Destroyed; }
  // Changes with every load and every show; work begun under an earlier value is dropped.
  uint64_t epoch() const;

  // Starts an asynchronous load that ends in a loaded or failed-to-load event. A new load
  // supersedes one in progress. Ignored (a network log line) while shown.
  void Load();
  // Releases the advert: it leaves the screen, and no event of it is raised once this returns.
  // Destroying twice is harmless.
  void Destroy();

 protected:
  Advert(AdNetwork& network, AdKind kind, std::string adUnitId);

 private:
  friend class AdNetwork;

  // Called by the network's worker thread with the advert's raise lock held.
  virtual void RaiseLoaded() {}
  virtual void RaiseFailedToLoad(const AdError&) {}
  virtual void RaiseOpened() {}
  virtual void RaiseClicked() {}
  virtual void RaiseVideoCompleted() {}
  virtual void RaiseClosed(bool /*rewardEarned*/) {}

  AdNetwork& network_;
  const AdKind kind_;
  const std::string adUnitId_;

  // Changed only under the network's lock; atomic, so that the state may be read without it (a
  // banner's view reads it every frame).
  std::atomic<AdState> state_ = AdState::Created;
  uint64_t epoch_ = 0;
  bool videoCompleted_ = false;

  // Held while this advert's events are raised; Destroy() takes it to wait out a raise in progress.
  // Recursive, so that a handler may destroy the advert that raised it.
  std::recursive_mutex raiseMutex_;

  // Main thread only: the advert's view on screen, when there is an engine to draw it.
  engine::Ref<engine::GameObject> view_;
};

}  // namespace platform
