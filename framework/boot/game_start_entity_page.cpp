// The loading-page operations of GameStartEntity.
#include "framework/boot/game_start_entity.h"

#include "framework/boot/boot_format.h"
#include "framework/core/log/log.h"
#include "platform/uikit/ui_system.h"

namespace framework {

namespace uikit = platform::uikit;

// The two-frame wait is queued whether or not LoadUI managed to build the page, so `done` receives
// true even after a failed load and start-up goes on without a page. That is why the other methods
// here test their element before using it.
void GameStartEntity::Start(std::function<void(bool)> done) {
  LoadUI();
  AddTimer(timers().DelayFrames(2, [done = std::move(done)] {
    if (done) done(true);
  }));
}

void GameStartEntity::LoadUI() {
  StartUIPackage = ui().AddPackage(kPackagePath);
  if (!StartUIPackage) {
    Log::Error("启动页面资源加载失败 = " + std::string(kPackagePath));
    return;
  }
  // The component is created by the name of the package just added, so the package must be loaded
  // first. If creation fails, the package stays held in StartUIPackage and Dispose still removes
  // it.
  RootView = ui().CreateObject(StartUIPackage->name(), kPageComponent);
  if (!RootView) return;
  RootView->sortingOrder = kSortingOrder;
  RootView->MakeFullScreen();
  ui().root().AddChild(RootView);
  ParseUIComponents();
}

void GameStartEntity::ParseUIComponents() {
  if (!RootView) return;
  LoaderBg = RootView->GetChildAs<uikit::ImageLoader>("loader_bg");
  TextUpdateTips = RootView->GetChildAs<uikit::TextField>("text_tips");
  ProgressUpdate = RootView->GetChildAs<uikit::ProgressBar>("progress_update");
  MobileNetShowController = RootView->GetController("state_show_net");
  ShowNetworkTipsComponent = RootView->GetChildAs<uikit::Component>("comp_net_tips");
  // The next three elements live inside this component, not directly on the page. Without it they
  // are not looked up, and the tips method skips each one that is empty.
  if (ShowNetworkTipsComponent) {
    BtnSetNetwork = ShowNetworkTipsComponent->GetChildAs<uikit::Button>("btn_set_net");
    BtnGoOn = ShowNetworkTipsComponent->GetChildAs<uikit::Button>("btn_goon");
    TextShowTips = ShowNetworkTipsComponent->GetChildAs<uikit::TextField>("text_content");
  }
  StateStartGameController = RootView->GetController("state_start");
  RemoteRootNodeController = RootView->GetController("state_node_select");
  BtnStartGame = RootView->GetChildAs<uikit::Button>("btn_start_game");
  if (BtnStartGame) BtnStartGame->AddClickHandler([](uikit::Button&) {});
  textLocalVersion = RootView->GetChildAs<uikit::TextField>("text_local_version");
  textRemoteVersion = RootView->GetChildAs<uikit::TextField>("text_remote_version");
  textRemoteNode = RootView->GetChildAs<uikit::TextField>("text_remote_node");
  if (auto nodes = RootView->GetChildAs<uikit::Component>("comp_root_node")) {
    for (const char* name : {"btn_internal", "btn_oversea"}) {
      // Both buttons share one handler, which passes on the clicked button as the sender. The
      // lambda holds a bare `this`, so the entity must outlive any click on the page.
      if (auto button = nodes->GetChildAs<uikit::Button>(name))
        button->AddClickHandler([this](uikit::Button& sender) { OnEventSelectRemoteNode(sender); });
    }
  }
}

void GameStartEntity::UpdateShowTips(const std::string& text) {
  if (text.empty()) return;
  // Recorded before the element is tested, so the report carries the latest tip even when no page
  // could be shown.
  report_.tip = text;
  if (TextUpdateTips) TextUpdateTips->SetText(text);
}

void GameStartEntity::UpdateProgress(double percent, double seconds, std::function<void()> done) {
  if (!ProgressUpdate) {
    // The page is never the only road into the game: without a bar, what waits for its animation
    // runs when the animation would have ended.
    if (seconds > 0 && done) AddTimer(timers().Delay(seconds, std::move(done)));
    return;
  }
  if (seconds <= 0) {
    ProgressUpdate->SetValue(percent);
    return;
  }
  ProgressUpdate->TweenValue(percent, seconds, std::move(done));
}

void GameStartEntity::SwithShowMobileNetworkTips(bool show, const std::string& text, std::function<void()> onSettings,
                                                 std::function<void()> onContinue) {
  if (MobileNetShowController) MobileNetShowController->SetSelectedIndex(show ? 1 : 0);
  // Hiding only switches the controller back to index 0; the text and the button handlers stay as
  // they were.
  if (!show) return;
  if (TextShowTips && !text.empty()) TextShowTips->SetText(text);
  if (BtnSetNetwork)
    BtnSetNetwork->AddClickHandler([onSettings = std::move(onSettings)](uikit::Button&) {
      if (onSettings) onSettings();
    });
  if (BtnGoOn)
    BtnGoOn->AddClickHandler([onContinue = std::move(onContinue)](uikit::Button&) {
      if (onContinue) onContinue();
    });
}

void GameStartEntity::UpdateLocalVersion(const std::string& text) {
  if (!textLocalVersion) return;
  textLocalVersion->SetVar("version", text);
  textLocalVersion->FlushVars();
}

void GameStartEntity::UpdateRemoteVersion(const std::string& text) {
  if (!textRemoteVersion) return;
  textRemoteVersion->SetVar("version", text);
  textRemoteVersion->FlushVars();
}

void GameStartEntity::UpdateRemoteNode(const std::string& node) {
  // Like the tip, the node goes into the report even when the page has no text field for it.
  report_.node = node;
  if (!textRemoteNode) return;
  textRemoteNode->SetVar("node", node);
  textRemoteNode->FlushVars();
}

void GameStartEntity::ShowRemoteNodeSelect(bool show) {
  nodeChoiceOpen_ = show;
  if (RemoteRootNodeController) RemoteRootNodeController->SetSelectedIndex(show ? 1 : 0);
}

bool GameStartEntity::nodeChoiceShown() const { return nodeChoiceOpen_; }

std::shared_ptr<uikit::Button> GameStartEntity::NodeButton(std::string_view buttonName) const {
  auto nodes = RootView ? RootView->GetChildAs<uikit::Component>("comp_root_node") : nullptr;
  return nodes ? nodes->GetChildAs<uikit::Button>(buttonName) : nullptr;
}

bool GameStartEntity::nodeChoiceOffered() const { return NodeButton("btn_internal") || NodeButton("btn_oversea"); }

bool GameStartEntity::AnswerNodeChoice(std::string_view buttonName) {
  if (!nodeChoiceShown()) return false;
  auto button = NodeButton(buttonName);
  if (!button) return false;
  button->Click();
  return true;
}

// Takes the view off the root before disposing it, and removes the package only after the view
// built from it. Emptying every member makes later page calls fall through their null tests, and a
// second Dispose finds nothing to release. The report is kept.
void GameStartEntity::Dispose() {
  if (RootView) {
    ui().root().RemoveChild(RootView.get());
    RootView->Dispose();
  }
  if (StartUIPackage) ui().RemovePackage(kPackagePath);
  RootView.reset();
  StartUIPackage.reset();
  LoaderBg.reset();
  TextUpdateTips.reset();
  ProgressUpdate.reset();
  // The controllers are raw pointers obtained from the page, not owned here. Left set, they would
  // make nodeChoiceShown read through a pointer whose page is gone.
  MobileNetShowController = nullptr;
  ShowNetworkTipsComponent.reset();
  BtnSetNetwork.reset();
  BtnGoOn.reset();
  TextShowTips.reset();
  StateStartGameController = nullptr;
  RemoteRootNodeController = nullptr;
  BtnStartGame.reset();
  textLocalVersion.reset();
  textRemoteVersion.reset();
  textRemoteNode.reset();
}

}  // namespace framework
