/*
 * Presses the buttons of the on-screen advert panel and checks their effect on the ads manager and
 * the simulated network. The fixture puts the panel into a registered match scene, and a press
 * goes from the button to the manager, then to the network, whose events come back while Run
 * advances time. The tests cover the layout, presses before the start, reloading each kind of
 * advert, and a scene change caused by a closing interstitial.
 */
#include "services/ads/button_test.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/scene/scene.h"
#include "engine/ui/ui_rect.h"
#include "platform/ads/banner_view.h"
#include "tests/services/services_fixture.h"

namespace {

using platform::AdKind;
using platform::AdState;
using servicestest::ServicesFixture;
using services::AdsManager;
using services::ButtonTest;

class ButtonTestPanel : public ServicesFixture {
 protected:
  // The order matters: the base fixture comes first, then the scenes are registered so that one
  // can be loaded, and the panel is created in the loaded scene. The single frame lets it settle
  // before a test looks for buttons.
  void SetUp() override {
    ServicesFixture::SetUp();
    engine_.scenes().Register("Game scene", [](engine::Scene&) {});
    engine_.scenes().Register("Dance scene", [](engine::Scene&) {});
    ASSERT_TRUE(engine_.LoadSceneNow("Game scene"));
    panel_ = ButtonTest::Create(engine_.scene());
    Run(kFrame);
  }
  // Finds a button by its visible label. A failed ASSERT leaves only this helper, so the calling
  // test goes on with its next line.
  void Press(const char* label) {
    engine::Button* button = panel_->button(label);
    ASSERT_NE(button, nullptr) << label;
    ASSERT_TRUE(button->Click()) << label;
  }
  AdsManager& ads() { return AdsManager::Inst(); }

  ButtonTest* panel_ = nullptr;
};

// The panel is laid out in screen pixels, whatever the screen's size: 300 × 100 at the left edge,
// from 300 pixels below the top, labels in a plain style of size 30.
TEST_F(ButtonTestPanel, FiveButtonsDownTheLeftEdgeFromTheTopInScreenPixels) {
  const char* labels[] = {"加载Banner", "加载RV", "播放奖励视频", "加载Interstitial", "展示Interstitial"};
  // Half and double the base size must give the same pixel values, which would fail if the panel
  // scaled with the screen.
  for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}, std::pair{2160, 3840}}) {
    float top = 300.0f;
    for (const char* label : labels) {
      SCOPED_TRACE(std::string(label) + " on " + std::to_string(w) + " × " + std::to_string(h));
      engine::Button* button = panel_->button(label);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->labelPixels, 30.0f);
      EXPECT_FALSE(button->face);
      auto* rect = button->gameObject().GetComponent<engine::UiRect>();
      ASSERT_NE(rect, nullptr);
      engine::Vec2 min, extent;
      rect->ScreenRect(w, h, min, extent);
      EXPECT_FLOAT_EQ(min.x, 0.0f);
      // The rectangle is measured from the bottom, so the distance from the top is worked out: on
      // a height of 1920 the first button has min.y 1520, and 1920 - (1520 + 100) = 300.
      EXPECT_FLOAT_EQ(static_cast<float>(h) - (min.y + extent.y), top);  // from the top edge
      EXPECT_FLOAT_EQ(extent.x, 300.0f);
      EXPECT_FLOAT_EQ(extent.y, 100.0f);
      top += 100.0f;
    }
  }
}

TEST_F(ButtonTestPanel, PressesBeforeTheSdkStartsAreSafe) {
  for (const char* label : {"播放奖励视频", "加载Interstitial", "展示Interstitial"}) Press(label);
  // A second is enough for a load or show started by mistake to become visible in the checks.
  Run(1.0);
  EXPECT_FALSE(network_.IsShowingFullScreen());
  EXPECT_EQ(network_.LiveCount(AdKind::Interstitial), 0);
}

TEST_F(ButtonTestPanel, LoadingTheBannerTwiceLeavesOneBanner) {
  StartSdks();
  Run(0.6);
  Press("加载Banner");
  Press("加载Banner");
  EXPECT_EQ(network_.LiveCount(AdKind::Banner), 1);
  // Lets the second banner finish loading, so that its view would be on screen.
  Run(0.6);
  int visible = 0;
  for (auto* view : engine_.scene().FindObjectsOfType<platform::BannerView>()) visible += view->visible();
  EXPECT_EQ(visible, 1);
  // Counts hidden views as well: the replaced banner must not leave one behind in the scene.
  EXPECT_EQ(engine_.scene().FindObjectsOfType<platform::BannerView>().size(), 1u);
}

TEST_F(ButtonTestPanel, LoadingTheInterstitialLoadsTheDestroyedOneAgain) {
  StartSdks();
  Run(0.6);
  // This button keeps the same advert object and loads it again, whereas the one for the rewarded
  // video creates a new object.
  const auto first = ads().interstitial();
  Press("加载Interstitial");
  EXPECT_EQ(ads().interstitial(), first) << "no new interstitial is created";
  EXPECT_FALSE(ads().IsCanShowInterstitial());
  Run(0.6);
  EXPECT_TRUE(ads().IsCanShowInterstitial());
  EXPECT_EQ(network_.LiveCount(AdKind::Interstitial), 1);
}

TEST_F(ButtonTestPanel, TheRewardedVideoIsReloadedAndShownFromThePanel) {
  StartSdks();
  Run(0.6);
  const auto first = ads().rewardedVideoAd();
  Press("加载RV");
  EXPECT_NE(ads().rewardedVideoAd(), first);
  // The replaced video has to be destroyed, not merely forgotten.
  EXPECT_TRUE(first->destroyed());
  Run(0.6);
  int rewards = 0;
  // Subscribed on the manager, not on the advert, so the callback hears the video that replaced
  // the first one.
  ads().OnHandleOnRewarded.Subscribe([&](auto&, auto&) { ++rewards; });
  Press("播放奖励视频");
  EXPECT_TRUE(network_.IsShowingFullScreen());
  Run(3.1);
  EXPECT_EQ(rewards, 1);
}

TEST_F(ButtonTestPanel, ShowingTheInterstitialDuringAMatchEndsInTheResultsSceneWithThePanelKept) {
  StartSdks();
  // Takes the place of the match code that moves on to the results when the advert closes.
  const uint64_t token = ads().OnInterHandleOnAdClosed.Subscribe([this] { engine_.scenes().LoadScene("Dance scene"); });
  Run(0.6);
  Press("展示Interstitial");
  EXPECT_TRUE(network_.IsShowingFullScreen());
  Run(3.1);
  EXPECT_EQ(engine_.scene().name(), "Dance scene");
  // The same pointer as before the change: the panel itself was carried over, not built anew.
  EXPECT_EQ(engine_.scene().FindObjectOfType<ButtonTest>(), panel_);
  // The callback captures this test object, so it is removed before the object goes away.
  ads().OnInterHandleOnAdClosed.Unsubscribe(token);
}

}  // namespace
