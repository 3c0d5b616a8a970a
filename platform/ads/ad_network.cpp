/*
 * Plays the part of an advert server with one worker thread and a queue of timed tasks. Loads,
 * shows, clicks and closes change an advert's state or schedule a task under mutex_; the worker
 * takes each task when it is due, checks that it still applies, and raises the event with mutex_
 * released. An advert's epoch rises with each load, show and destroy, which makes tasks scheduled
 * earlier stale. Initialize has to come before a load for it to succeed, and an advert must be
 * loaded again after it has been shown and closed.
 */
#include "platform/ads/ad_network.h"

#include <algorithm>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "platform/ads/banner_ad.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/house_advert_view.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ads/rewarded_video_ad.h"

namespace platform {

namespace {

// Slack for comparing stepped times, so that thirty frames of 1/60 s reach a latency of 0.5 s
// although their sum in binary falls just short of it.
constexpr double kTimeEpsilon = 1e-6;

// Written as v > 0.0 so that NaN, which fails the comparison, becomes 0; 1.7 becomes 1.
double Clamp01(double v) { return v > 0.0 ? std::min(v, 1.0) : 0.0; }
double NonNegative(double v) { return v > 0.0 ? v : 0.0; }

// Brings rates into 0 to 1 and times to 0 or more. A negative showSeconds thereby becomes 0, which
// means no automatic closing.
AdNetworkConfig Sanitised(AdNetworkConfig config) {
  config.failureRate = Clamp01(config.failureRate);
  config.fillRate = Clamp01(config.fillRate);
  config.loadLatencySeconds = NonNegative(config.loadLatencySeconds);
  config.showSeconds = NonNegative(config.showSeconds);
  config.videoSeconds = NonNegative(config.videoSeconds);
  return config;
}

const char* KindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::RewardedVideo: return "rewarded video";
    case AdKind::Interstitial: return "interstitial";
  }
  return "advert";
}

}  // namespace

// config_ is declared before rng_ and so is ready when its seed is read. The thread starts in the
// body, once the members it uses exist.
AdNetwork::AdNetwork(AdNetworkConfig config)
    : config_(Sanitised(std::move(config))), rng_(config_.seed), start_(std::chrono::steady_clock::now()) {
  worker_ = std::thread([this] { WorkerLoop(); });
}

// stop_ is set under the lock so that the worker cannot miss it between its test and its wait. An
// event being raised is finished first, as join waits for it; threads waiting for idleness are
// woken as well.
AdNetwork::~AdNetwork() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    tasks_.clear();
  }
  workCv_.notify_all();
  idleCv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

AdNetwork& AdNetwork::Instance() {
  static AdNetwork network;
  return network;
}

// --- SDK ---------------------------------------------------------------------------------

void AdNetwork::SetGdprConsent(bool consent) {
  std::lock_guard lock(mutex_);
  // The optional stays empty until this call, so an undeclared consent can be told from a refused
  // one.
  consent_ = consent;
}

void AdNetwork::Initialize(std::string_view applicationId) {
  std::lock_guard lock(mutex_);
  initialized_ = true;
  applicationId_ = std::string(applicationId);
  LogLocked("initialised");
}

// The network holds adverts weakly, so the client's shared_ptr decides how long they live. Expired
// entries are swept out here to keep the list from growing. Scheduling and views use
// weak_from_this and shared_from_this, so an advert needs its shared_ptr owner before it is
// loaded.
template <class T>
std::shared_ptr<T> AdNetwork::Register(std::shared_ptr<T> advert) {
  std::lock_guard lock(mutex_);
  std::erase_if(adverts_, [](const std::weak_ptr<Advert>& a) { return a.expired(); });
  adverts_.push_back(advert);
  LogLocked(std::string("created ") + KindName(advert->kind()) + " for unit " + advert->adUnitId());
  return advert;
}

std::shared_ptr<BannerAd> AdNetwork::CreateBanner(std::string adUnitId) {
  return Register(std::shared_ptr<BannerAd>(new BannerAd(*this, std::move(adUnitId))));
}

std::shared_ptr<RewardedVideoAd> AdNetwork::CreateRewardedVideo(std::string adUnitId) {
  AdReward reward;
  {
    // The lock has its own block because Register takes mutex_ again, and a std::mutex must not be
    // locked twice by one thread.
    std::lock_guard lock(mutex_);
    reward = {config_.rewardType, config_.rewardAmount};
  }
  return Register(std::shared_ptr<RewardedVideoAd>(new RewardedVideoAd(*this, std::move(adUnitId), std::move(reward))));
}

std::shared_ptr<InterstitialAd> AdNetwork::CreateInterstitial(std::string adUnitId) {
  return Register(std::shared_ptr<InterstitialAd>(new InterstitialAd(*this, std::move(adUnitId))));
}

AdState AdNetwork::StateOf(const Advert& advert) const { return advert.state_; }

uint64_t AdNetwork::EpochOf(const Advert& advert) const {
  std::lock_guard lock(mutex_);
  return advert.epoch_;
}

// Decides a load's fate when it is requested, so a load made before Initialize fails even if
// Initialize follows within the latency. With failureRate 0.1 and fillRate 0.8, draws of 0.05 and
// 0.3 give a network error, 0.5 and 0.9 no fill, 0.5 and 0.3 a loaded advert.
std::optional<AdError> AdNetwork::DrawLoadOutcomeLocked() {
  // Both draws are made for every request, so that one request's outcome never shifts the next.
  const double failure = static_cast<double>(rng_() >> 11) * 0x1p-53;
  // The top 53 bits scaled by 2^-53 give a value from 0 up to but not including 1, so a
  // failureRate of 0 never fails and a fillRate of 1 always fills.
  const double fill = static_cast<double>(rng_() >> 11) * 0x1p-53;
  if (!initialized_) return AdError{AdErrorCode::NotInitialized, "the advertising SDK is not initialised"};
  if (failure < config_.failureRate) return AdError{AdErrorCode::NetworkError, "the ad server could not be reached"};
  if (fill >= config_.fillRate) return AdError{AdErrorCode::NoFill, "no advert to fill the request"};
  return std::nullopt;
}

// Loading again while a load is pending or done is allowed and starts over; only an advert on
// screen refuses.
void AdNetwork::StartLoad(Advert& advert) {
  bool needsView = false;
  {
    std::lock_guard lock(mutex_);
    if (advert.state_ == AdState::Showing) {
      LogLocked(std::string("load of a shown ") + KindName(advert.kind()) + " ignored");
      return;
    }
    // Raised before scheduling, as the task records the epoch it finds. The result of an earlier
    // load then no longer matches and is dropped.
    ++advert.epoch_;
    advert.state_ = AdState::Loading;
    advert.videoCompleted_ = false;
    ScheduleLocked(config_.loadLatencySeconds, advert, TaskKind::LoadDone, DrawLoadOutcomeLocked());
    needsView = advert.kind() == AdKind::Banner;
  }
  // A banner gets its view at the first load and keeps it through later ones. The view is made
  // after the lock is released, so that its code may call the network's locking methods.
  if (needsView && !advert.view_) OpenView(advert.shared_from_this());
}

void AdNetwork::ShowAdvert(Advert& advert) {
  {
    std::lock_guard lock(mutex_);
    if (advert.state_ != AdState::Loaded) {
      LogLocked(std::string("show of a ") + KindName(advert.kind()) + " that is not ready ignored");
      return;
    }
    // One full-screen advert at a time. The state is tested too, because a destroyed advert can
    // still be the one recorded here.
    if (auto shown = fullScreen_.lock(); shown && shown->state_ == AdState::Showing) {
      LogLocked("show ignored: another advert is on screen");
      return;
    }
    ++advert.epoch_;
    advert.state_ = AdState::Showing;
    advert.videoCompleted_ = false;
    fullScreen_ = advert.weak_from_this();
    // Even without delay the event goes through the queue, so it is raised on the worker and not
    // inside this call.
    ScheduleLocked(0.0, advert, TaskKind::Opened);
    // Scheduled before the closing so that equal times keep this order: with both at 5 s the video
    // completes first and the reward is earned. With showSeconds at 3 the advert closes first and
    // the completion is dropped.
    if (advert.kind() == AdKind::RewardedVideo) ScheduleLocked(config_.videoSeconds, advert, TaskKind::VideoDone);
    // With 0 the advert stays up until UserCloses.
    if (config_.showSeconds > 0.0) ScheduleLocked(config_.showSeconds, advert, TaskKind::Closed);
  }
  OpenView(advert.shared_from_this());
}

void AdNetwork::DestroyAdvert(Advert& advert) {
  {
    // Released again before raiseMutex_ is taken. Execute takes raiseMutex_ first and mutex_
    // inside it, so holding both here in the opposite order could deadlock.
    std::lock_guard lock(mutex_);
    if (advert.state_ == AdState::Destroyed) return;
    advert.state_ = AdState::Destroyed;
    ++advert.epoch_;
  }
  // Waits for a raise in progress: none starts after this, as the worker checks the state under
  // the same lock before raising.
  { std::lock_guard raise(advert.raiseMutex_); }
  // The view goes last, on the calling thread and with neither lock held.
  if (engine::GameObject* view = advert.view_.get()) view->scene().Destroy(view);
  advert.view_ = nullptr;
}

// --- the user ----------------------------------------------------------------------------

void AdNetwork::UserCloses(Advert& advert) {
  std::lock_guard lock(mutex_);
  // Pressing twice may queue two closings; the first leaves the Showing state, so the second is
  // dropped in Execute.
  if (advert.state_ == AdState::Showing) ScheduleLocked(0.0, advert, TaskKind::Closed);
}

void AdNetwork::UserClicks(Advert& advert) {
  std::lock_guard lock(mutex_);
  // A banner has no Showing state in practice: once loaded it is on display and can be clicked.
  const AdState wanted = advert.kind() == AdKind::Banner ? AdState::Loaded : AdState::Showing;
  if (advert.state_ == wanted) ScheduleLocked(0.0, advert, TaskKind::Clicked);
}

// --- host --------------------------------------------------------------------------------

void AdNetwork::Configure(const AdNetworkConfig& config) {
  {
    std::lock_guard lock(mutex_);
    // Read before config_ changes, as the clock in use depends on it. Going from a stepped clock
    // at 12 s to the real one puts start_ 12 s in the past, so time goes on from 12.
    const double now = NowLocked();
    const bool reseed = config.seed != config_.seed;
    config_ = Sanitised(config);
    // The clock stays continuous across a change of kind, so that pending work keeps its due time.
    if (config_.steppedClock)
      steppedNow_ = now;
    else
      start_ = std::chrono::steady_clock::now() -
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(now));
    // An unchanged seed leaves the random sequence where it was, so changing a rate midway does
    // not replay earlier draws.
    if (reseed) rng_.seed(config_.seed);
  }
  // The worker may be asleep by the rules of the old clock and has to work out its wait anew.
  workCv_.notify_all();
}

AdNetworkConfig AdNetwork::config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

void AdNetwork::AdvanceTime(double seconds) {
  std::unique_lock lock(mutex_);
  if (!config_.steppedClock) return;
  if (seconds > 0.0) steppedNow_ += seconds;
  // The time test must match the one in WorkerLoop, epsilon included; otherwise a task could count
  // as due here and not there, and this would wait forever. Tasks that handlers add for the
  // current time are waited for too. Not to be called from an event handler, since busy_ stays set
  // until the handler returns.
  auto drained = [this] { return stop_ || (!busy_ && (tasks_.empty() || tasks_.begin()->first.first > steppedNow_ + kTimeEpsilon)); };
  if (drained()) return;
  workCv_.notify_all();
  idleCv_.wait(lock, drained);
}

bool AdNetwork::WaitUntilIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Also true when the network is stopping.
  return idleCv_.wait_for(lock, timeout, [this] { return stop_ || (!busy_ && tasks_.empty()); });
}

void AdNetwork::Reset(AdNetworkConfig config) {
  std::vector<std::shared_ptr<Advert>> live;
  {
    // Strong references keep the adverts alive for the calls below, which run without the lock
    // because DestroyAdvert takes it.
    std::lock_guard lock(mutex_);
    for (const auto& weak : adverts_)
      if (auto advert = weak.lock()) live.push_back(std::move(advert));
    adverts_.clear();
    tasks_.clear();
  }
  for (const auto& advert : live) advert->Destroy();
  std::unique_lock lock(mutex_);
  // A task already taken off the queue may still be running; its end is awaited so that it does
  // not mix with the new run.
  idleCv_.wait(lock, [this] { return stop_ || !busy_; });
  config_ = Sanitised(std::move(config));
  rng_.seed(config_.seed);
  start_ = std::chrono::steady_clock::now();
  steppedNow_ = 0.0;
  initialized_ = false;
  consent_.reset();
  applicationId_.clear();
  fullScreen_.reset();
}

// --- inspection --------------------------------------------------------------------------

bool AdNetwork::initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

std::optional<bool> AdNetwork::gdprConsent() const {
  std::lock_guard lock(mutex_);
  return consent_;
}

std::string AdNetwork::applicationId() const {
  std::lock_guard lock(mutex_);
  return applicationId_;
}

int AdNetwork::LiveCount(AdKind kind) const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const auto& weak : adverts_)
    if (auto advert = weak.lock(); advert && advert->kind() == kind && advert->state_ != AdState::Destroyed) ++count;
  return count;
}

bool AdNetwork::IsShowingFullScreen() const {
  std::lock_guard lock(mutex_);
  auto shown = fullScreen_.lock();
  // The state decides, since destroying a shown advert does not clear fullScreen_.
  return shown && shown->state_ == AdState::Showing;
}

// --- internals ---------------------------------------------------------------------------

double AdNetwork::NowLocked() const {
  if (config_.steppedClock) return steppedNow_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void AdNetwork::ScheduleLocked(double delay, Advert& advert, TaskKind kind, std::optional<AdError> error) {
  // The sequence number keeps keys unique and tasks with the same due time in the order they were
  // scheduled. The weak pointer lets an advert go while it has work pending.
  tasks_.emplace(TaskKey{NowLocked() + delay, nextTaskSeq_++},
                 Task{advert.weak_from_this(), kind, advert.epoch_, std::move(error)});
  workCv_.notify_all();
}

void AdNetwork::LogLocked(const std::string& line) const {
  if (config_.log) engine::Console::Log("[ad network] " + line);
}

// After each wait the loop starts over from the top, since a wake may mean an earlier task, a
// changed clock, a stop or nothing at all.
void AdNetwork::WorkerLoop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (tasks_.empty()) {
      workCv_.wait(lock);
      continue;
    }
    const double due = tasks_.begin()->first.first;
    if (config_.steppedClock) {
      if (due > steppedNow_ + kTimeEpsilon) {
        workCv_.wait(lock);
        continue;
      }
    } else {
      const auto dueAt =
          start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(due));
      if (std::chrono::steady_clock::now() < dueAt) {
        // Sleeps until the first task is due, or less if new work or a new configuration is
        // announced.
        workCv_.wait_until(lock, dueAt);
        continue;
      }
    }
    Task task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    // Set before the lock is let go: the task has left the queue, and without this flag a waiter
    // would see an empty queue and take the network for idle.
    busy_ = true;
    lock.unlock();
    Execute(std::move(task));
    lock.lock();
    busy_ = false;
    idleCv_.notify_all();
  }
}

void AdNetwork::Execute(Task task) {
  // Keeps the advert alive until its event has been raised; if the client has let it go, the task
  // is dropped.
  std::shared_ptr<Advert> advert = task.advert.lock();
  if (!advert) return;
  // Held to the end of the raise, which is what lets DestroyAdvert wait for it.
  std::lock_guard raise(advert->raiseMutex_);
  bool rewardEarned = false;
  {
    std::lock_guard lock(mutex_);
    // Time has passed since scheduling, so the task is checked against the present: a destroy, new
    // load or new show makes it void.
    if (advert->state_ == AdState::Destroyed || advert->epoch_ != task.epoch) return;
    switch (task.kind) {
      case TaskKind::LoadDone:
        if (advert->state_ != AdState::Loading) return;
        advert->state_ = task.error ? AdState::Failed : AdState::Loaded;
        LogLocked(std::string(KindName(advert->kind())) +
                  (task.error ? " failed to load: " + task.error->ToString() : std::string(" loaded")));
        break;
      case TaskKind::Opened:
        if (advert->state_ != AdState::Showing) return;
        break;
      case TaskKind::Clicked:
        if (advert->state_ != (advert->kind() == AdKind::Banner ? AdState::Loaded : AdState::Showing)) return;
        break;
      case TaskKind::VideoDone:
        if (advert->state_ != AdState::Showing || advert->videoCompleted_) return;
        advert->videoCompleted_ = true;
        break;
      case TaskKind::Closed:
        if (advert->state_ != AdState::Showing) return;
        // Shown adverts are used up: the client loads again for the next show.
        advert->state_ = AdState::Created;
        // Copied under the lock, as the next load or show clears the flag.
        rewardEarned = advert->videoCompleted_;
        if (fullScreen_.lock() == advert) fullScreen_.reset();
        LogLocked(std::string(KindName(advert->kind())) + " closed");
        break;
    }
  }
  // Raised after mutex_ is released, so that a handler can call back into the network, for
  // instance to load the next advert.
  switch (task.kind) {
    case TaskKind::LoadDone:
      if (task.error)
        advert->RaiseFailedToLoad(*task.error);
      else
        advert->RaiseLoaded();
      break;
    case TaskKind::Opened: advert->RaiseOpened(); break;
    case TaskKind::Clicked: advert->RaiseClicked(); break;
    case TaskKind::VideoDone: advert->RaiseVideoCompleted(); break;
    case TaskKind::Closed: advert->RaiseClosed(rewardEarned); break;
  }
}

// Replaces the advert's view with a new one in the current engine's scene. Without an engine
// nothing is drawn and the events run as usual.
void AdNetwork::OpenView(const std::shared_ptr<Advert>& advert) {
  engine::Engine* engine = engine::Engine::Current();
  if (!engine) return;
  if (engine::GameObject* old = advert->view_.get()) old->scene().Destroy(old);
  engine::GameObject* view = nullptr;
  // The kind makes the downcast to BannerAd valid; the other two kinds share the full-screen view.
  if (advert->kind() == AdKind::Banner)
    view = &BannerView::Create(engine->scene(), std::static_pointer_cast<BannerAd>(advert))->gameObject();
  else
    view = &HouseAdvertView::Create(engine->scene(), advert)->gameObject();
  advert->view_ = view;
}

}  // namespace platform
