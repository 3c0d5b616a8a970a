/*
 * Runs the banner, the rewarded video and the interstitial from request to reload. StartSdk
 * initialises the network, then each request method creates an advert, binds its events and loads
 * it. An event arrives on the SDK's thread, crosses to the main thread through Bind and the queue,
 * and ends in a handler that logs, reloads, reports or notifies subscribers. A failed interstitial
 * load leaves a countdown in retryIn_, which Advance runs down frame by frame before it loads the
 * advert again.
 */
#include "services/ads/ads_manager.h"

#include <algorithm>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/ad_position.h"
#include "platform/main_thread_queue.h"
#include "services/analytics/analytics_manager.h"

namespace services {

namespace {

using engine::Console;

// Keeps the options apart from the manager, so that Install() can change them without building
// one; instance stays null until Inst() is called.
struct Slot {
  std::unique_ptr<AdsManager> instance;
  AdsManager::Options options;
};

Slot& TheSlot() {
  // Never destroyed: the manager is kept for the whole process, and exit must not race the SDK's
  // worker thread over it.
  static Slot* slot = new Slot();
  return *slot;
}

}  // namespace

// The manager gets a copy of the slot's options. A reference taken here is invalid after Install()
// or Reset(), which destroy the object behind it.
AdsManager& AdsManager::Inst() {
  Slot& slot = TheSlot();
  if (!slot.instance) slot.instance = std::make_unique<AdsManager>(slot.options);
  return *slot.instance;
}

// Looks in the slot instead of calling Inst(), which would create a manager merely to advance it.
void AdsManager::AdvanceAll(double seconds) {
  if (Slot& slot = TheSlot(); slot.instance) slot.instance->Advance(seconds);
}

void AdsManager::Advance(double seconds) {
  if (retryIn_ < 0.0) return;
  retryIn_ -= seconds;
  if (retryIn_ > 0.0) return;
  // Back to "none pending" before the load; if this load fails too, the failure handler sets a new
  // countdown.
  retryIn_ = -1.0;
  // Loads the advert that failed, which need not be the current interstitial_ after another
  // RequestInterstitial(). If that advert is gone, the retry lapses.
  if (auto advert = retryAdvert_.lock()) advert->Load();
}

void AdsManager::Install(Options options) {
  Slot& slot = TheSlot();
  slot.instance.reset();
  slot.options = std::move(options);
}

// Null pointers in the options fall back to the process-wide instances. The queue must outlive the
// manager, because bound events keep its address. self_ is a shared cell holding a raw pointer to
// this object: callbacks copy the shared_ptr and can still read the cell after the manager is
// gone.
AdsManager::AdsManager(Options options)
    : settings_(std::move(options.settings)),
      network_(options.network ? *options.network : platform::AdNetwork::Instance()),
      queue_(options.queue ? *options.queue : platform::MainThreadQueue::Instance()),
      self_(std::make_shared<AdsManager*>(this)) {}

// The cell is cleared before the adverts are destroyed, so an event raised by one of the Destroy()
// calls finds null and reaches no handler of a half-destroyed manager.
AdsManager::~AdsManager() {
  *self_ = nullptr;
  if (bannerAd_) bannerAd_->Destroy();
  if (rewardedVideoAd_) rewardedVideoAd_->Destroy();
  if (interstitial_) interstitial_->Destroy();
}

// Chains two lambdas: the outer one is called by the SDK, the inner one by the queue. The null
// test sits in the inner one because the manager is also destroyed on the main thread, so it
// cannot vanish between the test and the call.
template <class Sender, class Args>
void AdsManager::Bind(platform::SdkEvent<Sender, Args>& event,
                      void (AdsManager::*handler)(const Sender&, const Args&)) {
  // Runs on the SDK's thread: it touches nothing of the manager, only the queue and copies.
  event.Subscribe([self = self_, queue = &queue_, handler](const Sender& sender, const Args& args) {
    // Sender and args are captured by value, since the references need not outlast the event. For
    // an advert the sender is a shared_ptr, so the copy keeps the advert alive until the handler
    // has run.
    queue->RunOnMain([self, handler, sender, args] {
      if (AdsManager* manager = *self) (manager->*handler)(sender, args);
    });
  });
}

const std::string& AdsManager::Pick(const std::vector<std::string>& units) const {
  // The settings guarantee at least one entry. A single entry needs no draw, which keeps the
  // shared generator's sequence untouched.
  if (units.size() == 1) return units.front();
  // Without a running engine there is no generator to draw from, and the first entry is used.
  engine::Engine* engine = engine::Engine::Current();
  const int index = engine ? engine->random().Range(0, static_cast<int>(units.size())) : 0;
  return units[static_cast<size_t>(index)];
}

// --- operations --------------------------------------------------------------------------

void AdsManager::StartSdk() {
  // The flag belongs to the manager, so a fresh one made after Install() initialises the network
  // again.
  if (isInitSDK_) return;
  isInitSDK_ = true;
  Console::Log("初始化广告SDK");
  network_.SetGdprConsent(true);
  network_.Initialize(settings_.applicationId);
  AdsInit();
}

// Has no guard of its own: a further call puts three new adverts in place of the current ones.
void AdsManager::AdsInit() {
  Console::Log("AdsInit: 请求Banner、奖励视频和插屏广告");
  RequestBanner();
  RequestRewarded();
  RequestInterstitial();
}

void AdsManager::RequestBanner() {
  Console::Log("请求Banner广告");
  bannerAd_ = network_.CreateBanner(Pick(settings_.bannerAds));
  bannerAd_->SetPosition(platform::AdPosition::Bottom);
  // Handlers are bound before Load(), here and in the other two requests; the result comes on
  // another thread and could otherwise be raised with nobody subscribed.
  Bind(bannerAd_->OnAdLoaded, &AdsManager::HandleOnAdLoaded);
  Bind(bannerAd_->OnAdFailedToLoad, &AdsManager::HandleOnAdFailedToLoad);
  Bind(bannerAd_->OnAdShown, &AdsManager::HandleOnAdShown);
  Bind(bannerAd_->OnAdClicked, &AdsManager::HandleOnAdClicked);
  Bind(bannerAd_->OnAdClosed, &AdsManager::HandleOnAdClosed);
  bannerAd_->Load();
}

void AdsManager::RequestRewarded() {
  Console::Log("请求奖励视频广告");
  rewardedVideoAd_ = network_.CreateRewardedVideo(Pick(settings_.rewardAds));
  Bind(rewardedVideoAd_->OnAdLoaded, &AdsManager::HandleRewardedAdLoaded);
  Bind(rewardedVideoAd_->OnAdFailedToLoad, &AdsManager::HandleRewardedAdFailedToLoad);
  Bind(rewardedVideoAd_->OnAdShown, &AdsManager::HandleRewardedAdOpening);
  Bind(rewardedVideoAd_->OnAdClicked, &AdsManager::HandleRewardedAdClicked);
  Bind(rewardedVideoAd_->OnAdClosed, &AdsManager::HandleRewardedAdClosed);
  Bind(rewardedVideoAd_->OnVideoStarted, &AdsManager::HandleOnVideoStarted);
  Bind(rewardedVideoAd_->OnVideoCompleted, &AdsManager::HandleOnVideoCompleted);
  Bind(rewardedVideoAd_->OnRewarded, &AdsManager::HandleOnRewarded);
  Bind(rewardedVideoAd_->OnRewardFailed, &AdsManager::HandleOnRewardedFailed);
  rewardedVideoAd_->Load();
  // Sent once per request, not per load: the reload after a close calls the advert directly and
  // does not pass here.
  AnalyticsManager::Inst().RVInitSend();
}

void AdsManager::RequestInterstitial() {
  Console::Log("请求插屏广告");
  interstitial_ = network_.CreateInterstitial(Pick(settings_.interstitialAds));
  Bind(interstitial_->OnAdLoaded, &AdsManager::InterHandleOnAdLoaded);
  Bind(interstitial_->OnAdFailedToLoad, &AdsManager::InterHandleOnAdFailedToLoad);
  Bind(interstitial_->OnAdClosed, &AdsManager::InterHandleOnAdClosed);
  interstitial_->Load();
  // Likewise once per request; retries and LoadInterstitial() do not repeat it.
  AnalyticsManager::Inst().InterInitSend();
}

void AdsManager::LoadInterstitial() {
  Console::Log("重新加载插屏广告");
  if (!interstitial_) return;
  // Also after DestroyInterstitial(): the destroyed advert loads again; no new one is made.
  interstitial_->Load();
}

bool AdsManager::IsCanShowInterstitial() const { return interstitial_ && interstitial_->IsReady(); }

void AdsManager::ShowInterstitial() {
  if (!interstitial_) return;
  // Readiness is read before Show(), which may change it. A call while the advert is not ready is
  // still passed on but not counted.
  if (interstitial_->IsReady()) ++interstitialsShown_;
  interstitial_->Show();
}

bool AdsManager::IsCanShowRewardView() const {
  const bool ready = rewardedVideoAd_ && rewardedVideoAd_->IsReady();
  Console::Error(std::string("奖励视频能否播放:") + (ready ? "True" : "False"));
  return rewardedVideoAd_ && rewardedVideoAd_->IsReady();
}

void AdsManager::ShowRewardView() {
  if (rewardedVideoAd_) rewardedVideoAd_->Show();
}

// The pointer stays set after Destroy(), here and in the two methods below, so the accessors go on
// returning the destroyed advert.
void AdsManager::BannerDestroy() {
  if (bannerAd_) bannerAd_->Destroy();
}

void AdsManager::RewardViewDestroy() {
  if (rewardedVideoAd_) rewardedVideoAd_->Destroy();
}

void AdsManager::DestroyInterstitial() {
  if (interstitial_) interstitial_->Destroy();
}

// With DayNum() at 3 the first event carries "IPU3"; the second carries a fixed text, sent exactly
// as written.
void AdsManager::SendIpuEvents(const char* eventId, const char* impressionId) {
  AnalyticsManager& analytics = AnalyticsManager::Inst();
  analytics.SendAnalyticsEvent(eventId, "IPU" + std::to_string(analytics.DayNum()));
  analytics.SendAnalyticsEvent(impressionId, "chuanshanjia ");
}

// --- handlers (main thread) --------------------------------------------------------------

void AdsManager::HandleOnAdLoaded(const BannerSender&, const platform::AdEventArgs&) { Console::Log("Banner广告加载成功"); }

void AdsManager::HandleOnAdFailedToLoad(const BannerSender&, const platform::AdFailedEventArgs& args) {
  Console::Log("Banner广告加载失败:" + args.error.ToString());
}

void AdsManager::HandleOnAdShown(const BannerSender&, const platform::AdEventArgs&) {
  Console::Log("HandleOnAdShown event received");
}

void AdsManager::HandleOnAdClicked(const BannerSender&, const platform::AdEventArgs&) {
  Console::Log("HandleOnAdClicked event received");
}

void AdsManager::HandleOnAdClosed(const BannerSender&, const platform::AdEventArgs&) {
  Console::Log("HandleOnAdClosed event received");
}

void AdsManager::HandleRewardedAdLoaded(const RewardedSender& sender, const platform::AdEventArgs& args) {
  OnHandleRewardedAdLoaded.Invoke(sender, args);
  Console::Log("奖励广告加载成功");
}

// Unlike the interstitial, a failed video sets no countdown; subscribers learn of the failure and
// can call RequestRewarded().
void AdsManager::HandleRewardedAdFailedToLoad(const RewardedSender& sender, const platform::AdFailedEventArgs& args) {
  OnHandleRewardedAdFailedToLoad.Invoke(sender, args);
  Console::Log("奖励广告加载失败调用:" + args.error.ToString());
}

void AdsManager::HandleRewardedAdOpening(const RewardedSender& sender, const platform::AdEventArgs& args) {
  OnHandleRewardedAdOpening.Invoke(sender, args);
}

void AdsManager::HandleRewardedAdClicked(const RewardedSender& sender, const platform::AdEventArgs& args) {
  OnHandleRewardedAdClicked.Invoke(sender, args);
}

void AdsManager::HandleRewardedAdClosed(const RewardedSender& sender, const platform::AdEventArgs& args) {
  // The next video is requested before subscribers hear of the close. It is the current advert
  // that loads, which may differ from the sender if RequestRewarded() ran in between.
  if (rewardedVideoAd_) rewardedVideoAd_->Load();
  OnHandleHandleRewardedAdClosed.Invoke(sender, args);
}

void AdsManager::HandleOnVideoStarted(const RewardedSender& sender, const platform::AdEventArgs& args) {
  OnHandleOnVideoStarted.Invoke(sender, args);
}

// Completion and reward are separate events: this one reports to analytics, while type and amount
// reach subscribers through HandleOnRewarded.
void AdsManager::HandleOnVideoCompleted(const RewardedSender& sender, const platform::AdEventArgs& args) {
  OnHandleOnVideoCompleted.Invoke(sender, args);
  SendIpuEvents("IPU_RewardVideo", "Impression_Video");
  Console::Log("奖励视频播放完成");
}

void AdsManager::HandleOnRewarded(const RewardedSender& sender, const platform::AdReward& reward) {
  Console::Log("用户获得奖励时 received for: " + reward.type + ", " + std::to_string(reward.amount));
  OnHandleOnRewarded.Invoke(sender, reward);
}

void AdsManager::HandleOnRewardedFailed(const RewardedSender& sender, const platform::AdEventArgs& args) {
  OnHandleOnRewardedFailed.Invoke(sender, args);
}

void AdsManager::InterHandleOnAdLoaded(const InterSender&, const platform::AdEventArgs&) {
  // The next failure starts again from the first wait, and a countdown left from an earlier
  // failure is dropped.
  retryDelay_ = 0.0;
  retryIn_ = -1.0;
  Console::Log("插屏广告加载成功调用");
}

void AdsManager::InterHandleOnAdFailedToLoad(const InterSender& sender, const platform::AdFailedEventArgs& args) {
  ++interstitialsFailed_;
  Console::Log("插屏广告加载失败调用:" + args.error.ToString());
  // Not at once: a network throttles a client that asks again without pause, and with no fill a
  // retry every frame would load without end.
  retryDelay_ = retryDelay_ <= 0.0 ? kFirstRetrySeconds : std::min(2.0 * retryDelay_, kLongestRetrySeconds);
  // Failures in a row wait 1, 2, 4, 8, 16, 32 and then 60 seconds, as 64 is cut to the longest
  // wait. A failure during a running countdown replaces it with the new wait.
  retryIn_ = retryDelay_;
  // Held weakly, so a pending retry does not keep a replaced advert alive.
  retryAdvert_ = sender;
}

void AdsManager::InterHandleOnAdClosed(const InterSender&, const platform::AdEventArgs&) {
  Console::Log("插屏广告广告关闭时调用");
  LoadInterstitial();
  // Reported at the close because the interstitial's bound events are loaded, failed and closed;
  // no handler marks the moment it is shown.
  SendIpuEvents("IPU_Interstitial", "Impression_Inter");
  OnInterHandleOnAdClosed.Invoke();
}

}  // namespace services
