#pragma once
// GameStartEntity: the start-up flow and its loading page. After the framework initialisation has
// shown the page (Start), CheckRemoteNode decides the remote root (remembered, fixed by the
// environment, or chosen on the page), Init prepares the local files and asks for the version
// record; a newer module and database are fetched, the resource update runs, and once the resource
// manager has built its name maps the icon map loads, the bar fills and the module is entered. The
// page closes when the module reports "Event_UI_Already_EnterGame".
//
// The chain of trust: the version record comes through VersionRecordFetch and is used only when
// UpdateTrust admits it (signed by the trusted root's keys, for this app version, not expired, not
// below the version this device has); otherwise it is refused and the flow goes on with the stored
// content, as after two failed requests. With no key trusted the flow does not ask at all. A downloaded module or database is
// stored (atomically) only when its inflated bytes match the record's SHA-256 and MD5; the stored
// record is written only when nothing was refused. The stored module is checked again by the loader
// against the stored record (the packaged first-run copy is trusted as it stands).
//
// Singleton; main thread only. Every callback it hands out ends with ResetForTests().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/boot/boot_environment.h"
#include "framework/boot/game_info_config.h"
#include "framework/boot/update_trust.h"
#include "framework/boot/version_download.h"
#include "framework/boot/version_record_fetch.h"
#include "framework/core/event/event_item_handler.h"
#include "framework/core/update/asset_bundle_update_progress_info.h"
#include "framework/core/update/download_task_data.h"
#include "platform/io/timer_service.h"
#include "platform/uikit/button.h"
#include "platform/uikit/component.h"
#include "platform/uikit/controller.h"
#include "platform/uikit/image_loader.h"
#include "platform/uikit/package.h"
#include "platform/uikit/progress_bar.h"
#include "platform/uikit/text_field.h"

namespace engine {
class BuiltinAssets;
}

namespace framework {

class GameMain;
class HttpRequestService;

class GameStartEntity {
 public:
  static constexpr std::string_view kPackagePath = "UI/启动页面/启动页面";
  static constexpr std::string_view kPageComponent = "启动页面窗口";
  static constexpr int kSortingOrder = 200;
  static constexpr double kRetryDelaySeconds = 3.0;

  static GameStartEntity& Instance();
  static void ResetForTests();

  GameStartEntity() = default;
  ~GameStartEntity();
  GameStartEntity(const GameStartEntity&) = delete;
  GameStartEntity& operator=(const GameStartEntity&) = delete;

  // Before Start; the environment must outlive the flow.
  void Configure(BootEnvironment* environment);

  // --- the loading page ---
  // LoadUI, then `done(true)` two frames later.
  void Start(std::function<void(bool)> done);
  void LoadUI();
  void ParseUIComponents();
  // An empty text leaves the tip as it is.
  void UpdateShowTips(const std::string& text);
  // 0 seconds: the bar jumps and `done` is not called; else the bar moves over the seconds and
  // `done` (when given) runs at the end.
  void UpdateProgress(double percent, double seconds, std::function<void()> done = {});
  void SwithShowMobileNetworkTips(bool show, const std::string& text = {}, std::function<void()> onSettings = {},
                                  std::function<void()> onContinue = {});
  void UpdateLocalVersion(const std::string& text);
  void UpdateRemoteVersion(const std::string& text);
  void UpdateRemoteNode(const std::string& node);
  void ShowRemoteNodeSelect(bool show);
  void Dispose();

  // True while the flow waits for the node choice to be answered.
  bool nodeChoiceShown() const;
  // Presses a button of the node choice ("btn_internal" or "btn_oversea"), as the player would;
  // false when the choice is not shown or has no such button.
  bool AnswerNodeChoice(std::string_view buttonName);

  // --- the flow ---
  void CheckRemoteNode();
  void OnEventSelectRemoteNode(platform::uikit::Button& sender);
  // The node of that button ("btn_internal" or "btn_oversea"; another name keeps the root), as
  // its press does.
  void SelectRemoteNode(std::string_view buttonName);
  void Init();
  void DiffVersionDeleteRes();
  void CopyBaseDatas();
  void RequestGameVersionInfo();
  void GameVersionInfoUpdateComplete(const std::optional<std::string>& error);
  void StartUpdateRes();
  void ShowUpdateInfo(const AssetBundleUpdateProgressInfo& info);
  void ReigsterEvent();
  void ReadyEnterGame();

  // The integer of the built-in "Config/GameLocalVersion" as decimal text; none when missing.
  static std::optional<std::string> GetAppMainVersion(const engine::BuiltinAssets& assets);

  int currentTryCount = 0;
  std::optional<GameInfoConfig> localGameInfoConfig;
  std::optional<GameInfoConfig> remoteGameInfoConfig;
  std::string RemoteRawDataContent;

  // The page and its elements; each is empty when the package lacks it.
  std::shared_ptr<platform::uikit::Package> StartUIPackage;
  std::shared_ptr<platform::uikit::Component> RootView;
  std::shared_ptr<platform::uikit::ImageLoader> LoaderBg;
  std::shared_ptr<platform::uikit::TextField> TextUpdateTips;
  std::shared_ptr<platform::uikit::ProgressBar> ProgressUpdate;
  platform::uikit::Controller* MobileNetShowController = nullptr;
  std::shared_ptr<platform::uikit::Component> ShowNetworkTipsComponent;
  std::shared_ptr<platform::uikit::Button> BtnSetNetwork;
  std::shared_ptr<platform::uikit::Button> BtnGoOn;
  std::shared_ptr<platform::uikit::TextField> TextShowTips;
  platform::uikit::Controller* StateStartGameController = nullptr;
  platform::uikit::Controller* RemoteRootNodeController = nullptr;
  std::shared_ptr<platform::uikit::Button> BtnStartGame;
  std::shared_ptr<platform::uikit::TextField> textLocalVersion;
  std::shared_ptr<platform::uikit::TextField> textRemoteVersion;
  std::shared_ptr<platform::uikit::TextField> textRemoteNode;

  const StartupReport& report() const { return report_; }
  // True while the flow waits for an answer of the server (the version record, its signature, the
  // module and database, the resource update); a front end that runs frames faster than real time
  // may then give the transfers a moment.
  bool waitingForNetwork() const;

 private:
  GameMain& main() const;
  platform::TimerService& timers() const;
  platform::uikit::UiSystem& ui() const;
  const engine::BuiltinAssets& builtin() const;
  std::unique_ptr<platform::IHttpClient> NewClient() const;

  // Where the flow stands; Finished once the module entered or the flow stopped.
  enum class Phase {
    Page,
    FetchingRecord,
    Downloading,
    DownloadRefused,
    UpdatingResources,
    OnStoredContent,
    Entering,
    Finished
  };

  // The device's trust, made once per launch from the settings (the notices are logged once).
  UpdateTrust& trust();
  void OnVersionRecord(VersionRecordFetch::Result result);
  void OnVersionUnreachable();
  void UseVersionRecord();
  // Goes on with what is stored and packaged, skipping the rest of the version road; the tip says
  // why ("Network instability......" when none is given).
  void ContinueWithStoredContent(const std::string& tip = {});
  void Refuse(const std::string& fileName, const std::string& reason);
  void Stop(const std::string& tip);
  void OnUpdateComplete();
  void OnAlreadyEnterGame();
  // The SHA-256 the stored module must have: none for the packaged first-run copy (or without a
  // stored record), else the stored record's "CodeSha256".
  std::optional<std::string> ExpectedStoredModuleSha256() const;
  // A node button of the page, or none.
  std::shared_ptr<platform::uikit::Button> NodeButton(std::string_view buttonName) const;
  // True when the page has a node button for the player to press.
  bool nodeChoiceOffered() const;
  std::optional<std::string> ReadPrefString(std::string_view key) const;
  void WritePrefString(std::string_view key, const std::string& value);
  void Finish();
  uint64_t AddTimer(platform::TimerService::Id id);

  BootEnvironment* env_ = nullptr;
  BootEnvironment fallbackEnv_;
  StartupReport report_;
  std::unique_ptr<UpdateTrust> trust_;
  std::unique_ptr<VersionRecordFetch> versionRequest_;
  std::unique_ptr<VersionDownload> versionDownload_;
  std::vector<std::shared_ptr<EventItemHandler>> receipts_;
  std::vector<platform::TimerService::Id> timers_;
  std::string versionFileName_;
  Phase phase_ = Phase::Page;
  bool nodeChoiceOpen_ = false;
  bool eventsRegistered_ = false;
};

}  // namespace framework
