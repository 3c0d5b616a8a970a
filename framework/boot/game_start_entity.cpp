/*
 * Drives the launch from choosing a remote root to entering the game module. Init repairs and
 * fills the local store, then either fetches the signed version record or goes straight on with
 * stored content. An admitted record leads to the module and database download, then to staging
 * and the resource update; failures before that update fall back to stored content. Control
 * returns through events: update completion loads the icons and enters the module, and the
 * module's own event finishes the launch. `phase_` tells late or repeated callbacks what may still
 * happen, and `report_` gathers the outcome.
 */
#include "framework/boot/game_start_entity.h"

#include <nlohmann/json.hpp>

#include "engine/assets/builtin_assets.h"
#include "engine/core/process_state.h"
#include "engine/store/player_prefs.h"
#include "framework/boot/boot_format.h"
#include "framework/boot/frame_i18n.h"
#include "framework/boot/game_main.h"
#include "framework/boot/hotfix/dll_helper.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/icon_helper.h"
#include "framework/core/event/app_event.h"
#include "framework/core/event/event_keys.h"
#include "framework/core/frame_define.h"
#include "framework/core/log/log.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "framework/core/update/asset_bundle_define.h"
#include "framework/core/update/asset_bundle_download_info.h"
#include "framework/core/update/asset_bundle_res_update.h"
#include "framework/core/update/cal_res_total_size.h"
#include "framework/core/update/http_request_service.h"
#include "framework/core/update/install_set.h"
#include "platform/io/network_reachability.h"
#include "platform/io/packaged_files.h"
#include "platform/io/writable_store.h"
#include "platform/uikit/ui_system.h"

namespace framework {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("GameStartEntity", 3, [] { GameStartEntity::ResetForTests(); });
}  // namespace

namespace {

constexpr std::string_view kPackagedModule = "PreloadData/a.bytes";
constexpr std::string_view kPackagedDatabase = "PreloadData/b.bytes";
constexpr std::string_view kAssetBundlesDir = "AssetBundles";

// Holding the instance in a resettable pointer lets tests destroy it and get a fresh one on the
// next access.
std::unique_ptr<GameStartEntity>& Slot() {
  static std::unique_ptr<GameStartEntity> instance;
  return instance;
}

}  // namespace

GameStartEntity& GameStartEntity::Instance() {
  if (!Slot()) Slot() = std::make_unique<GameStartEntity>();
  return *Slot();
}

void GameStartEntity::ResetForTests() { Slot().reset(); }

// Callbacks handed to events, timers and requests capture `this`, so each source is shut down
// before the members go.
GameStartEntity::~GameStartEntity() {
  for (auto& receipt : receipts_)
    if (receipt) receipt->Dispose();
  if (env_ || !timers_.empty())
    for (auto id : timers_) timers().Cancel(id);
  // The requests' callbacks end with their services.
  versionRequest_.reset();
  versionDownload_.reset();
}

// The pointer is kept, not owned: the environment has to outlive its use here. Services it leaves
// null fall back to the process-wide or default ones in the accessors below.
void GameStartEntity::Configure(BootEnvironment* environment) { env_ = environment; }

// Requires that GameMain::Awake has run and that the object has not been destroyed since.
GameMain& GameStartEntity::main() const { return *GameMain::Instance; }

platform::TimerService& GameStartEntity::timers() const {
  return env_ && env_->timers ? *env_->timers : platform::TimerService::Instance();
}

platform::uikit::UiSystem& GameStartEntity::ui() const {
  return env_ && env_->ui ? *env_->ui : platform::uikit::UiSystem::Instance();
}

const engine::BuiltinAssets& GameStartEntity::builtin() const {
  static const engine::BuiltinAssets defaults;
  return env_ && env_->builtin ? *env_->builtin : defaults;
}

std::unique_ptr<platform::IHttpClient> GameStartEntity::NewClient() const {
  return env_ && env_->httpFactory ? env_->httpFactory() : MakeDefaultHttpClient();
}

// Remembers the id so that the destructor can cancel a callback that is still pending.
uint64_t GameStartEntity::AddTimer(platform::TimerService::Id id) {
  timers_.push_back(id);
  return id;
}

// An empty stored text counts as no value, so callers have one case to test for "nothing chosen
// yet".
std::optional<std::string> GameStartEntity::ReadPrefString(std::string_view key) const {
  if (!env_ || !env_->prefs || key.empty()) return std::nullopt;
  std::string value = env_->prefs->GetString(key);
  if (value.empty()) return std::nullopt;
  return value;
}

void GameStartEntity::WritePrefString(std::string_view key, const std::string& value) {
  if (key.empty()) {
    Log::Warning("空key无法设置属性");
    return;
  }
  if (env_ && env_->prefs) env_->prefs->SetString(key, value);
}

// Parsing runs without exceptions, and bad JSON comes back as no version. GameVersion must be a
// JSON integer: 12 gives "12", while the text "12" gives nothing.
std::optional<std::string> GameStartEntity::GetAppMainVersion(const engine::BuiltinAssets& assets) {
  const std::string* text = assets.Text("Config/" + std::string(FrameDefine::GameLocalVersion));
  if (!text) return std::nullopt;
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto it = doc.find("GameVersion");
  if (it == doc.end() || !it->is_number_integer()) return std::nullopt;
  return std::to_string(it->get<int64_t>());
}

// ---------------------------------------------------------------------------------------------
// Node choice

void GameStartEntity::CheckRemoteNode() {
  GameMain& gm = main();
  if (gm.GameEnv == GameMakeEnv::Dev) {
    // A root saved by an earlier launch answers the question. Only the development environment
    // reads it; elsewhere the oversea root is used without asking.
    const auto root = ReadPrefString(FrameDefine::KEY_REMOTE_NODE_ROOT);
    if (!root && platform::CurrentReachability() == platform::NetworkReachability::NotReachable) {
      // Offline there is nothing to choose between: enter with what is stored and packaged.
      ShowRemoteNodeSelect(false);
      Init();
      return;
    }
    if (!root) {
      ShowRemoteNodeSelect(true);
      // A page without node buttons cannot ask: the internal node, as a player who is not asked.
      if (!nodeChoiceOffered()) SelectRemoteNode("btn_internal");
      return;
    }
    gm.ResRemotePath = *root;
    ShowRemoteNodeSelect(false);
    Log::Info(BootFormat("使用上次选择的默认节点 = {0}", {*root}));
    // The marker is tested for emptiness first because searching for an empty string succeeds at
    // position 0 and would label every root "china".
    const bool internal = !gm.ResInternalMarker.empty() && root->find(gm.ResInternalMarker) != std::string::npos;
    UpdateRemoteNode(internal ? "china" : "oversea");
    Init();
    return;
  }
  gm.ResRemotePath = gm.OverseaResFullPath();
  ShowRemoteNodeSelect(false);
  report_.node = "oversea";
  Init();
}

void GameStartEntity::OnEventSelectRemoteNode(platform::uikit::Button& sender) { SelectRemoteNode(sender.name()); }

void GameStartEntity::SelectRemoteNode(std::string_view buttonName) {
  // One choice per launch: a second press while the flow runs changes nothing.
  if (!nodeChoiceShown()) return;
  GameMain& gm = main();
  if (buttonName == "btn_internal") {
    gm.ResRemotePath = gm.InternalResFullPath();
    report_.node = "china";
  } else if (buttonName == "btn_oversea") {
    gm.ResRemotePath = gm.OverseaResFullPath();
    report_.node = "oversea";
  }
  ShowRemoteNodeSelect(false);
  // Saves the root itself, not the button, so the next development launch can reuse it without
  // showing the page.
  WritePrefString(FrameDefine::KEY_REMOTE_NODE_ROOT, gm.ResRemotePath.value_or(""));
  Init();
}

// ---------------------------------------------------------------------------------------------
// Local files

void GameStartEntity::DiffVersionDeleteRes() {
  // Clears stored content that belongs to an older application. It has to run before
  // CopyBaseDatas, which fills only the gaps this leaves.
  if (main().ResLoadType != AssetLoadType::Assetbundle || !env_ || !env_->store) return;
  platform::WritableStore& store = *env_->store;
  const auto app = GetAppMainVersion(builtin());
  // An unreadable application version counts as 0, so a stored version of 0 or more is never
  // judged older and nothing is deleted.
  const long long appVersion = app ? std::stoll(*app) : 0;
  long long storedVersion = 0;
  if (auto text = store.ReadAll(FrameDefine::GAME_VERSION_NAME)) {
    if (auto record = GameInfoConfig::Parse(*text); record && record->GameMainVersion) {
      try {
        size_t used = 0;
        const long long v = std::stoll(*record->GameMainVersion, &used);
        // The whole text has to be a number: "12a" consumes 2 of 3 characters and leaves the
        // stored version at 0. A missing record also gives 0, which is older than any positive
        // application version.
        if (used == record->GameMainVersion->size()) storedVersion = v;
      } catch (const std::exception&) {
      }
    }
  }
  Log::Info(BootFormat("游戏大版本号比对 = App Version = {0}  Update Version = {1}",
                       {std::to_string(appVersion), std::to_string(storedVersion)}));
  // Equal versions keep the store. With application 3 and stored 2 the items below are deleted;
  // with 3 and 3 they stay.
  if (storedVersion >= appVersion) return;
  // The old application's kept copies go too: the new packaged module must never fall back to the
  // old application's module or set.
  for (std::string_view item : {kAssetBundlesDir, FrameDefine::DllName, FrameDefine::DatabaseName, DllHelper::kGoodName,
                                DllHelper::kBadName, InstallSet::kFolder}) {
    if (!store.Exists(item)) continue;
    std::string error;
    if (store.Delete(item, &error))
      Log::Info(BootFormat("Delete File Or Dir = {0}...", {store.FullPath(item).string()}));
    else
      Log::Error("cannot delete " + std::string(item) + ": " + error);
  }
}

void GameStartEntity::CopyBaseDatas() {
  // In both resource modes: the module and the database are read from the store in either.
  if (!env_ || !env_->store || !env_->packaged) return;
  platform::WritableStore& store = *env_->store;
  const std::pair<std::string_view, std::string_view> copies[] = {{FrameDefine::DllName, kPackagedModule},
                                                                  {FrameDefine::DatabaseName, kPackagedDatabase}};
  for (const auto& [stored, packaged] : copies) {
    // An existing file wins, because it may be a downloaded module or database newer than the
    // packaged one.
    if (store.Exists(stored)) continue;
    auto bytes = env_->packaged->Read(packaged);
    if (!bytes) continue;
    std::string error;
    if (!store.Write(stored, *bytes, &error)) Log::Error("cannot copy " + std::string(packaged) + ": " + error);
  }
}

// ---------------------------------------------------------------------------------------------
// The version road

void GameStartEntity::Init() {
  // The order matters: recovery of the install set comes before anything reads or deletes stored
  // files, then the version clean-up, then the copying of packaged files into the gaps.
  if (env_ && env_->store) InstallSet(*env_->store).Recover();
  DiffVersionDeleteRes();
  CopyBaseDatas();
  const GameMain& gm = main();
  const auto reachability = platform::CurrentReachability();
  Log::Info(BootFormat("网络状态 = {0} | ResType = {1} ",
                       {platform::ReachabilityName(reachability),
                        gm.ResLoadType == AssetLoadType::Assetbundle ? "Assetbundle" : "Editor"}));
  if (gm.ResLoadType == AssetLoadType::Assetbundle) {
    // The handlers go in before either path below starts, so that an answer arriving during the
    // broadcast finds its receiver.
    ReigsterEvent();
    // The environment and store are tested first because trust() dereferences both. With no
    // trusted key no record could be admitted, so the network is not asked at all.
    const bool anyKey = env_ && env_->store && trust().trustsAnyKey();
    if (reachability == platform::NetworkReachability::NotReachable || !anyKey) {
      phase_ = Phase::OnStoredContent;
      AppEvent::BroadCastEvent(EventKeys::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
      return;
    }
    RequestGameVersionInfo();
    return;
  }
  // Outside bundle mode the stored record serves only to display a version; no update runs and the
  // game is entered once the progress bar and icons are done.
  if (env_ && env_->store) {
    if (auto text = env_->store->ReadAll(FrameDefine::GAME_VERSION_NAME))
      if (auto record = GameInfoConfig::Parse(*text)) UpdateLocalVersion(record->VersionDes());
  }
  UpdateRemoteVersion("-");
  UpdateProgress(100, 0.5, [this] {
    IconHelper::LoadIconMapping([this](bool) {
      ReigsterEvent();
      ReadyEnterGame();
    });
  });
}

// Built on first use and then kept, so the notices about rejected keys are logged once. The caller
// must have checked `env_` and its store.
UpdateTrust& GameStartEntity::trust() {
  if (!trust_) {
    std::vector<std::string> notices;
    TrustRoot anchor = env_->settings.TrustAnchor(notices);
    for (const std::string& notice : notices) Log::Error(notice);
    trust_ = std::make_unique<UpdateTrust>(std::move(anchor), *env_->store, env_->wallClock);
  }
  return *trust_;
}

void GameStartEntity::RequestGameVersionInfo() {
  const auto version = GetAppMainVersion(builtin());
  if (!version) {
    Log::Error("Config/GameLocalVersion 不存在, 无法请求游戏版本信息");
    ContinueWithStoredContent();
    return;
  }
  // The application version is part of the file name, so version 12 asks for a name ending in
  // "_12.dat" and each application version has its own record.
  versionFileName_ = BootFormat("{0}_{1}.dat", {FrameDefine::GAME_VERSION_NAME_WITHOUT_EXTEN, *version});
  const std::string root = main().ResRemotePath.value_or("");
  Log::Debug(BootFormat("请求游戏版本信息 = {0}", {BootFormat("{0}/{1}", {root, versionFileName_})}));
  // Created once and reused by the retries that OnVersionUnreachable schedules.
  if (!versionRequest_) versionRequest_ = std::make_unique<VersionRecordFetch>(NewClient(), trust());
  phase_ = Phase::FetchingRecord;
  versionRequest_->Fetch(root, versionFileName_, *version,
                         [this](VersionRecordFetch::Result result) { OnVersionRecord(std::move(result)); });
}

void GameStartEntity::OnVersionRecord(VersionRecordFetch::Result result) {
  // Refused roots are reported whatever the outcome, since the record itself may still have been
  // admitted.
  for (const auto& [name, why] : result.refusedRoots) Refuse(name, why);
  switch (result.outcome) {
    case VersionRecordFetch::Outcome::Unreachable:
      OnVersionUnreachable();
      return;
    case VersionRecordFetch::Outcome::Refused:
      if (result.verdict.refusal == UpdateTrust::Refusal::Malformed) {
        Log::Error(std::string(FrameI18N::游戏版本解析失败) + ": " + result.verdict.reason);
        Refuse(versionFileName_, result.verdict.reason);
        ContinueWithStoredContent(std::string(FrameI18N::无法获取游戏版本信息));
        return;
      }
      Refuse(versionFileName_, result.verdict.reason);
      ContinueWithStoredContent();
      return;
    case VersionRecordFetch::Outcome::Admitted:
      // The raw text is kept beside the parsed record: the install set looks up refusals by it and
      // later stages it unchanged.
      RemoteRawDataContent = std::move(result.text);
      remoteGameInfoConfig = std::move(result.verdict.record);
      UseVersionRecord();
      return;
  }
}

void GameStartEntity::OnVersionUnreachable() {
  Log::Error("游戏大版本文件请求失败，无法正常进入游戏");
  // Only an unreachable host is retried; a refused record goes to stored content at once. When the
  // limit is reached the launch gives up on the network.
  if (currentTryCount >= FrameDefine::TRY_COUTN) {
    ContinueWithStoredContent();
    return;
  }
  // While the delay runs no request is open, so this phase keeps waitingForNetwork false until the
  // next fetch.
  phase_ = Phase::Page;
  ++currentTryCount;
  AddTimer(timers().Delay(kRetryDelaySeconds, [this] { RequestGameVersionInfo(); }));
}

// The record is admitted (signed, this app's, fresh, not older): fetch what changed.
void GameStartEntity::UseVersionRecord() {
  const GameInfoConfig& remote = *remoteGameInfoConfig;
  // Checked before any download, so a publication whose module already failed here is not fetched
  // and tried again at each launch.
  if (InstallSet(*env_->store).Refused(RemoteRawDataContent)) {
    Refuse(versionFileName_, "its module failed its first start on this device; waiting for a new publication");
    ContinueWithStoredContent();
    return;
  }
  if (auto text = env_->store->ReadAll(FrameDefine::GAME_VERSION_NAME)) localGameInfoConfig = GameInfoConfig::Parse(*text);
  // Without a readable stored record, the comparison runs against a blank one that carries only
  // the remote main version.
  if (!localGameInfoConfig) {
    localGameInfoConfig = GameInfoConfig{};
    localGameInfoConfig->GameMainVersion = remote.GameMainVersion;
    Log::Debug("本地版本信息为空, 使用服务器最新版本。");
  }
  report_.downloaded.push_back(versionFileName_);
  const GameInfoConfig& local = *localGameInfoConfig;
  UpdateLocalVersion(local.VersionDes());
  UpdateRemoteVersion(remote.VersionDes());
  const std::string remoteMain = remote.GameMainVersion.value_or("");
  Log::Info(BootFormat("读取本地版本号 = {0} | {1}", {GetAppMainVersion(builtin()).value_or(""), remoteMain}));
  Log::Debug(BootFormat("最新版本号和本地版本号一致，无需更新游戏安装包, Version = {0}", {remoteMain}));

  // Set before the download starts because Refuse moves only this phase to DownloadRefused, which
  // is how the completion step learns of a refused file.
  phase_ = Phase::Downloading;
  versionDownload_ = std::make_unique<VersionDownload>(*env_->store, NewClient());
  const bool fetching = versionDownload_->Start(main().ResRemotePath.value_or(""), remote, local,
                                                [this](const VersionDownload::Outcome& outcome) {
                                                  // Refusals are entered before completion is called,
                                                  // since completion reads the phase they change.
                                                  for (const auto& [file, why] : outcome.refused) Refuse(file, why);
                                                  for (const auto& file : outcome.staged) report_.downloaded.push_back(file);
                                                  GameVersionInfoUpdateComplete(
                                                      outcome.error.empty() ? std::nullopt
                                                                            : std::optional<std::string>(outcome.error));
                                                });
  // When a fetch is running, its callback completes this step; otherwise completion is called
  // directly below. Doing both would start the resource update twice.
  if (fetching) return;
  Log::Info("必要资源已是最新版本，无需更新，无需更新");
  GameVersionInfoUpdateComplete(std::nullopt);
}

// Goes on to the resource update only without an error and without a refused file. Every other
// path discards the staged files first, so that no part of a half-fetched version is installed
// later.
void GameStartEntity::GameVersionInfoUpdateComplete(const std::optional<std::string>& error) {
  if (error && !error->empty()) {
    // Nothing of this version was kept: the game enters with the stored module and database.
    Log::Error(BootFormat("必要资源更新失败，无法进入游戏 = {0}", {*error}));
    Refuse(versionFileName_, "its module or database could not be fetched: " + *error);
    InstallSet(*env_->store).Discard();
    ContinueWithStoredContent();
    return;
  }
  if (phase_ == Phase::DownloadRefused) {
    // The record names files that were refused: none of this version goes in.
    InstallSet(*env_->store).Discard();
    ContinueWithStoredContent();
    return;
  }
  // The record goes in with its module, database, list and manifest, as one set, once the
  // resource update has the list and the manifest.
  if (!RemoteRawDataContent.empty()) {
    std::string why;
    if (!InstallSet(*env_->store).Stage(FrameDefine::GAME_VERSION_NAME, RemoteRawDataContent, &why)) {
      Refuse(versionFileName_, "cannot be staged: " + why);
      InstallSet(*env_->store).Discard();
      ContinueWithStoredContent();
      return;
    }
  }
  Log::Info(BootFormat("代码&&数据库更新完成 Code Version = {0}  Database Version = {1}",
                       {remoteGameInfoConfig->CodeVersion.value_or(""), remoteGameInfoConfig->DBVersion.value_or("")}));
  StartUpdateRes();
}

void GameStartEntity::StartUpdateRes() {
  GameMain& gm = main();
  const std::string remotePath = gm.ResRemotePath.value_or("");
  std::string root = BootFormat("{0}/AssetBundles/{1}", {remotePath, remoteGameInfoConfig->ResVersion.value_or("")});
  // The development environment on the internal root reads a fixed folder instead of a versioned
  // one. For root R and resource version 7 the path is R/AssetBundles/7, but R/AssetBundles/Dev in
  // that case.
  if (gm.GameEnv == GameMakeEnv::Dev && remotePath == gm.InternalResFullPath())
    root = BootFormat("{0}/AssetBundles/Dev", {remotePath});
  phase_ = Phase::UpdatingResources;
  ResourcesMgrService::Instance().StartGameUpdateResources(
      root, [this](const AssetBundleUpdateProgressInfo& info) { ShowUpdateInfo(info); },
      remoteGameInfoConfig->SignedResourceFiles());
}

void GameStartEntity::ShowUpdateInfo(const AssetBundleUpdateProgressInfo& info) {
  // Progress is a fraction and the conversion cuts off decimals: 0.756 shows as 75, and 100
  // appears only when the update is really complete.
  const int percent = static_cast<int>(info.Progress * 100.0f);
  UpdateProgress(percent, 0);
  UpdateShowTips(BootFormat("progress : {0}%  speed : {1}",
                            {std::to_string(percent), std::to_string(static_cast<long long>(info.Speed))}));
}

// The download phases count only while the download is running, because the phase stays set for a
// moment after it ends. DownloadRefused is included since other files may still be in transit
// after one was refused.
bool GameStartEntity::waitingForNetwork() const {
  return phase_ == Phase::FetchingRecord || phase_ == Phase::UpdatingResources ||
         ((phase_ == Phase::Downloading || phase_ == Phase::DownloadRefused) && versionDownload_ &&
          versionDownload_->running());
}

void GameStartEntity::ContinueWithStoredContent(const std::string& tip) {
  // A late failure must not pull the phase back once the module is being entered or the launch is
  // over.
  if (phase_ != Phase::Entering && phase_ != Phase::Finished) phase_ = Phase::OnStoredContent;
  UpdateShowTips(tip.empty() ? std::string(FrameI18N::网络不稳定) : tip);
  AppEvent::BroadCastEvent(EventKeys::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
}

void GameStartEntity::Refuse(const std::string& fileName, const std::string& reason) {
  Log::Error("refused " + fileName + ": " + reason);
  report_.refused.emplace_back(fileName, reason);
  // Other phases are left alone, so a refusal noted there does not by itself change the course of
  // the launch. The report is copied out at once, so it is current even before Finish.
  if (phase_ == Phase::Downloading) phase_ = Phase::DownloadRefused;
  if (env_ && env_->report) *env_->report = report_;
}

void GameStartEntity::Stop(const std::string& tip) {
  UpdateShowTips(tip);
  report_.stopped = true;
  Finish();
}

// The first call wins: later ones return before the report is copied again, so `onFinished` runs
// at most once per instance.
void GameStartEntity::Finish() {
  if (phase_ == Phase::Finished) return;
  phase_ = Phase::Finished;
  // The boot object may already be gone at this point, so the pointer is tested instead of going
  // through main().
  report_.root = GameMain::Instance ? GameMain::Instance->ResRemotePath.value_or("") : "";
  if (env_ && env_->report) *env_->report = report_;
  if (env_ && env_->onFinished) env_->onFinished(report_);
}

// ---------------------------------------------------------------------------------------------
// Events and the entry

void GameStartEntity::ReigsterEvent() {
  // Init can be followed by a second call from the icon callback; a second set of handlers would
  // answer each event twice.
  if (eventsRegistered_) return;
  eventsRegistered_ = true;
  receipts_.push_back(AppEvent::OnEvent(EventKeys::event_ask_updateresoruces, MakeEventAction([this](const ObjectRef& payload) {
    const auto* info = payload.As<AssetBundleDownloadInfo>();
    // A payload of another type, or none, is ignored.
    if (!info) return;
    SwithShowMobileNetworkTips(
        true, BootFormat(FrameI18N::移动数据更新提示, {info->DownloadSizeCountDes}), [] { Log::Info("引导网络设置"); },
        [this] {
          // The tip is closed before the broadcast, so whatever the update shows next is not
          // covered by it.
          SwithShowMobileNetworkTips(false);
          AppEvent::BroadCastEvent(EventKeys::event_game_start_resources_update);
        });
  })));
  receipts_.push_back(AppEvent::OnEvent(EventKeys::Event_UI_Update_Complete,
                                        MakeEventAction([this](const ObjectRef&) { OnUpdateComplete(); })));
  receipts_.push_back(AppEvent::OnEvent(EventKeys::Event_UI_Already_EnterGame,
                                        MakeEventAction([this](const ObjectRef&) { OnAlreadyEnterGame(); })));
}

void GameStartEntity::OnUpdateComplete() {
  // Guards against a repeated completion event, which would load the icons and enter the module a
  // second time.
  if (phase_ == Phase::Entering || phase_ == Phase::Finished) return;
  if (const auto* update = ResourcesMgrService::Instance().assetBundleResUpdate();
      update && update->phase() == AssetBundleResUpdate::Phase::Stopped)
    Refuse(std::string(AssetBundleDefine::VERSION_FILE), update->lastError());
  // Set before the asynchronous icon and progress steps, so that the guard above already holds
  // while they are pending. A stopped resource update is noted as refused, yet the launch goes on.
  phase_ = Phase::Entering;
  // No collector to ask: memory is released as the downloads' buffers go.
  Log::Debug("所有资源都更新完成。");
  IconHelper::LoadIconMapping([this](bool) {
    UpdateProgress(100, 0.3, [this] {
      Log::Debug("资源文件更新完成，可以进入热更程序");
      ReadyEnterGame();
    });
  });
}

// Gives the hash that the stored module has to match, or nothing when there is no basis for one.
// The result depends on the files as they are now, so it is taken right before entry.
std::optional<std::string> GameStartEntity::ExpectedStoredModuleSha256() const {
  if (!env_ || !env_->store) return std::nullopt;
  if (env_->packaged) {
    const auto packaged = env_->packaged->Read(kPackagedModule);
    const auto stored = env_->store->ReadAll(FrameDefine::DllName);
    // A module identical to the packaged one did not come from the downloaded record, so that
    // record's hash must not be applied to it.
    if (packaged && stored && *packaged == *stored) return std::nullopt;
  }
  const auto text = env_->store->ReadAll(FrameDefine::GAME_VERSION_NAME);
  if (!text) return std::nullopt;
  const auto record = GameInfoConfig::Parse(*text);
  if (!record || !record->CodeSha256) return std::nullopt;
  return record->CodeSha256;
}

void GameStartEntity::ReadyEnterGame() {
  Log::Info("启动进入Hotfix环境");
  ModuleServices services = env_ ? env_->moduleServices : ModuleServices{};
  Hotfix::Instance().EnterWithRollback(services, ExpectedStoredModuleSha256(), [this](const ModuleEnterReport& result) {
    report_.rolledBack = result.rolledBack;
    // A rollback is listed as a refusal even when the game was entered, because the module that
    // was tried first did not start.
    if (result.rolledBack || !result.entered) report_.refused.emplace_back(std::string(FrameDefine::DllName), result.refused);
    if (env_ && env_->report) *env_->report = report_;
    // Only failure ends the launch here. After a successful entry the end comes through the
    // module's own event, in OnAlreadyEnterGame.
    if (!result.entered) Stop(report_.tip);
  });
}

void GameStartEntity::OnAlreadyEnterGame() {
  Dispose();
  // Has to be set before Finish, which copies the report out and hands it to the listener.
  report_.entered = true;
  Finish();
}

}  // namespace framework
