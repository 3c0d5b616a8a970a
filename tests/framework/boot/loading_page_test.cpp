// The loading-page operations over the built-in page package.

#include <gtest/gtest.h>

#include "framework/boot/game_start_entity.h"
#include "framework/core/update/asset_bundle_update_progress_info.h"
#include "platform/io/timer_service.h"
#include "platform/uikit/ui_system.h"
#include "tests/framework/boot/boot_rig.h"

namespace {

// Drives the start-up flow's loading page directly, without a launch or a server, and checks the
// page's elements after each operation. The page hangs off a process-wide instance and the
// toolkit's shared root, so the state is reset before and after each test to keep one test's page
// and handlers out of the next. Tests that need elements call LoadUI first; the last one leaves it
// out on purpose. Time moves only when a test ticks the toolkit or the timer service by hand.
class LoadingPage : public testing::Test {
 protected:
  void SetUp() override { boottest::ResetProcessState(); }
  void TearDown() override { boottest::ResetProcessState(); }
  framework::GameStartEntity& page() { return framework::GameStartEntity::Instance(); }
};

TEST_F(LoadingPage, LoadsThePageWithItsElementsAboveTheRestAndDisposesIt) {
  page().LoadUI();
  ASSERT_TRUE(page().RootView);
  EXPECT_EQ(page().RootView->sortingOrder, 200);
  EXPECT_TRUE(platform::uikit::UiSystem::Instance().root().Contains(page().RootView.get()));
  EXPECT_TRUE(page().TextUpdateTips && page().ProgressUpdate && page().BtnGoOn && page().BtnSetNetwork &&
              page().TextShowTips && page().textLocalVersion && page().textRemoteVersion && page().textRemoteNode &&
              page().MobileNetShowController && page().RemoteRootNodeController && page().StateStartGameController);

  page().UpdateLocalVersion("1 . 2 . 3 . 4");
  EXPECT_NE(page().textLocalVersion->text().find("1 . 2 . 3 . 4"), std::string::npos) << page().textLocalVersion->text();
  page().UpdateShowTips("first");
  page().UpdateShowTips("");
  EXPECT_EQ(page().TextUpdateTips->text(), "first") << "an empty tip leaves the line";

  // Taken before Dispose empties RootView, so that the toolkit's tree can still be asked about the
  // same object afterwards.
  auto* root = page().RootView.get();
  page().Dispose();
  EXPECT_FALSE(page().RootView);
  EXPECT_FALSE(platform::uikit::UiSystem::Instance().root().Contains(root));
}

TEST_F(LoadingPage, ProgressJumpsWithoutItsCallbackAtZeroSecondsAndTweensWithIt) {
  page().LoadUI();
  int done = 0;
  // With zero seconds the bar jumps at once and this callback is dropped: done is still 0 after
  // the 17 ticks below.
  page().UpdateProgress(100, 0, [&] { ++done; });
  EXPECT_DOUBLE_EQ(page().ProgressUpdate->value(), 100);
  page().UpdateProgress(40, 0.3, [&] { ++done; });
  // 17 ticks come to about 0.283 s, short of the 0.3 s tween; three more make about 0.333 s. The
  // margin on both sides keeps rounding in the summed ticks from deciding the result.
  for (int i = 0; i < 17; ++i) platform::uikit::UiSystem::Instance().Tick(1.0 / 60);
  EXPECT_EQ(done, 0);
  for (int i = 0; i < 3; ++i) platform::uikit::UiSystem::Instance().Tick(1.0 / 60);
  EXPECT_EQ(done, 1);
  EXPECT_DOUBLE_EQ(page().ProgressUpdate->value(), 40);

  framework::AssetBundleUpdateProgressInfo info;
  info.Progress = 0.956f;
  info.Speed = 12;
  page().ShowUpdateInfo(info);
  // 0.956 is 95.6 percent, cut down to 95 and not rounded to 96, in the bar and the text alike.
  EXPECT_DOUBLE_EQ(page().ProgressUpdate->value(), 95);
  EXPECT_EQ(page().TextUpdateTips->text(), "progress : 95%  speed : 12");
}

TEST_F(LoadingPage, MobileNetworkDialogKeepsTheHandlersOfEarlierCalls) {
  page().LoadUI();
  int settings = 0, goOn = 0;
  page().SwithShowMobileNetworkTips(true, "10M?", [&] { ++settings; }, [&] { ++goOn; });
  EXPECT_EQ(page().MobileNetShowController->selectedIndex(), 1);
  EXPECT_EQ(page().TextShowTips->text(), "10M?");
  // An empty text keeps the old one, and an empty handler removes nothing. The new go-on handler
  // joins the first, so one click gives 1 + 10 = 11, while settings still counts 1.
  page().SwithShowMobileNetworkTips(true, "", {}, [&] { goOn += 10; });
  EXPECT_EQ(page().TextShowTips->text(), "10M?");
  page().BtnGoOn->Click();
  page().BtnSetNetwork->Click();
  EXPECT_EQ(goOn, 11);
  EXPECT_EQ(settings, 1);
  page().SwithShowMobileNetworkTips(false);
  EXPECT_EQ(page().MobileNetShowController->selectedIndex(), 0);
}

TEST_F(LoadingPage, EveryOperationSkipsWhatThePageLacks) {
  // No page loaded: every element field is empty.
  page().UpdateShowTips("tip");
  // What waits for the bar still runs, when its animation would have ended.
  int done = 0;
  // Without a bar there is no tween to tick, so the wait runs on the timer service: 0.4 s is
  // before the 0.5 s end, 0.6 s is past it.
  page().UpdateProgress(50, 0.5, [&] { ++done; });
  platform::TimerService::Instance().Tick(0.4);
  EXPECT_EQ(done, 0);
  platform::TimerService::Instance().Tick(0.2);
  EXPECT_EQ(done, 1);
  page().SwithShowMobileNetworkTips(true, "x", {}, {});
  page().UpdateLocalVersion("v");
  page().UpdateRemoteVersion("v");
  page().UpdateRemoteNode("china");
  page().ShowRemoteNodeSelect(true);
  EXPECT_TRUE(page().nodeChoiceShown()) << "the flow waits for the answer";
  EXPECT_FALSE(page().AnswerNodeChoice("btn_internal")) << "no button to press";
  page().Dispose();
}

}  // namespace
