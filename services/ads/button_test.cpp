/*
 * Puts a column of buttons on screen for loading and showing adverts by hand. Awake() builds one
 * child object per table entry, and each button's action looks up the manager when pressed, so it
 * reaches the current one even after a new one was installed.
 */
#include "services/ads/button_test.h"

#include <functional>
#include <string>

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "engine/ui/ui_rect.h"
#include "services/ads/ads_manager.h"

namespace services {

ButtonTest* ButtonTest::Create(engine::Scene& scene) {
  return scene.CreateObject("ButtonTest")->AddComponent<ButtonTest>();
}

void ButtonTest::Awake() {
  struct Entry {
    const char* label;
    std::function<void()> action;
  };
  // No readiness test before a show: a show request for an advert that is not ready is the SDK's
  // to answer.
  const Entry entries[] = {
      {"加载Banner",
       [] {
         // Destroyed first because requesting a banner replaces the old advert without destroying
         // it. The rewarded video needs the same order.
         AdsManager::Inst().BannerDestroy();
         AdsManager::Inst().RequestBanner();
       }},
      {"加载RV",
       [] {
         AdsManager::Inst().RewardViewDestroy();
         AdsManager::Inst().RequestRewarded();
       }},
      {"播放奖励视频", [] { AdsManager::Inst().ShowRewardView(); }},
      {"加载Interstitial",
       [] {
         // Unlike the two above, this reloads the existing object, so it has no effect until an
         // interstitial has been requested once.
         AdsManager::Inst().DestroyInterstitial();
         AdsManager::Inst().LoadInterstitial();
       }},
      {"展示Interstitial", [] { AdsManager::Inst().ShowInterstitial(); }},
  };
  float top = kFirstTop;
  for (const Entry& entry : entries) {
    engine::GameObject* go = scene().CreateObject(entry.label, &transform());
    auto* rect = go->AddComponent<engine::UiRect>(engine::Vec2{0.0f, 1.0f}, engine::Vec2{0.0f, -top},
                                                  engine::Vec2{kButtonWidth, kButtonHeight}, engine::Vec2{0.0f, 1.0f});
    rect->layer = kLayer;
    rect->screenPixels = true;
    auto* button = go->AddComponent<engine::Button>(entry.label, entry.action);
    button->labelPixels = kFontSize;
    button->face = false;
    // Offsets grow downwards as negative y: the third button sits at -(kFirstTop + 2 * kSpacing).
    top += kSpacing;
  }
}

void ButtonTest::Start() { gameObject().SetSurvivesSceneLoad(true); }

// Finds a button by its exact caption, which is the table's label, and returns null when none
// matches.
engine::Button* ButtonTest::button(std::string_view label) const {
  for (engine::Button* b : gameObject().GetComponentsInChildren<engine::Button>(true))
    if (b->label == label) return b;
  return nullptr;
}

}  // namespace services
