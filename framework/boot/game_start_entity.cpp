#include "framework/boot/game_start_entity.h"

#include <nlohmann/json.hpp>

#include "engine/assets/builtin_assets.h"
#include "engine/store/player_prefs.h"
#include "framework/boot/boot_format.h"
#include "framework/boot/frame_i18n.h"
#include "framework/boot/game_main.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/icon_helper.h"
#include "framework/core/event/app_event.h"
#include "framework/core/event/event_keys.h"
#include "framework/core/frame_define.h"
#include "framework/core/log/log.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "framework/core/update/asset_bundle_download_info.h"
#include "framework/core/update/cal_res_total_size.h"
#include "framework/core/update/http_request_service.h"
#include "framework/core/update/request_task_queue_service.h"
#include "platform/io/ed25519.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "platform/io/network_reachability.h"
#include "platform/io/packaged_files.h"
#include "platform/io/safe_name.h"
#include "platform/io/writable_store.h"
#include "platform/uikit/ui_system.h"

namespace framework {

namespace {

constexpr std::string_view kPackagedModule = "PreloadData/a.bytes";
constexpr std::string_view kPackagedDatabase = "PreloadData/b.bytes";
constexpr std::string_view kAssetBundlesDir = "AssetBundles";

std::unique_ptr<GameStartEntity>& Slot() {
  static std::unique_ptr<GameStartEntity> instance;
  return instance;
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  return std::string(text);
}

bool SameLowerHex(const std::string& a, const std::optional<std::string>& b) {
  return b && platform::SameHexDigest(a, *b);
}

}  // namespace

GameStartEntity& GameStartEntity::Instance() {
  if (!Slot()) Slot() = std::make_unique<GameStartEntity>();
  return *Slot();
}

void GameStartEntity::ResetForTests() { Slot().reset(); }

GameStartEntity::~GameStartEntity() {
  for (auto& receipt : receipts_)
    if (receipt) receipt->Dispose();
  if (env_ || !timers_.empty())
    for (auto id : timers_) timers().Cancel(id);
  // The requests' callbacks end with their services.
  versionRequest_.reset();
  downloadQueue_.reset();
}

void GameStartEntity::Configure(BootEnvironment* environment) { env_ = environment; }

GameMain& GameStartEntity::main() const { return *GameMain::Instance; }

platform::TimerService& GameStartEntity::timers() const {
  return env_ && env_->timers ? *env_->timers : platform::TimerService::Main();
}

platform::uikit::UiSystem& GameStartEntity::ui() const {
  return env_ && env_->ui ? *env_->ui : platform::uikit::UiSystem::Main();
}

const engine::BuiltinAssets& GameStartEntity::builtin() const {
  static const engine::BuiltinAssets defaults;
  return env_ && env_->builtin ? *env_->builtin : defaults;
}

std::unique_ptr<platform::IHttpClient> GameStartEntity::NewClient() const {
  return env_ && env_->httpFactory ? env_->httpFactory() : MakeDefaultHttpClient();
}

uint64_t GameStartEntity::AddTimer(platform::TimerService::Id id) {
  timers_.push_back(id);
  return id;
}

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
  WritePrefString(FrameDefine::KEY_REMOTE_NODE_ROOT, gm.ResRemotePath.value_or(""));
  Init();
}

// ---------------------------------------------------------------------------------------------
// Local files

void GameStartEntity::DiffVersionDeleteRes() {
  if (main().ResLoadType != AssetLoadType::Assetbundle || !env_ || !env_->store) return;
  platform::WritableStore& store = *env_->store;
  const auto app = GetAppMainVersion(builtin());
  const long long appVersion = app ? std::stoll(*app) : 0;
  long long storedVersion = 0;
  if (auto text = store.ReadAll(FrameDefine::GAME_VERSION_NAME)) {
    if (auto record = GameInfoConfig::Parse(*text); record && record->GameMainVersion) {
      try {
        size_t used = 0;
        const long long v = std::stoll(*record->GameMainVersion, &used);
        if (used == record->GameMainVersion->size()) storedVersion = v;
      } catch (const std::exception&) {
      }
    }
  }
  Log::Info(BootFormat("游戏大版本号比对 = App Version = {0}  Update Version = {1}",
                       {std::to_string(appVersion), std::to_string(storedVersion)}));
  if (storedVersion >= appVersion) return;
  for (std::string_view item : {kAssetBundlesDir, FrameDefine::DllName, FrameDefine::DatabaseName}) {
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
  DiffVersionDeleteRes();
  CopyBaseDatas();
  const GameMain& gm = main();
  const auto reachability = platform::CurrentReachability();
  Log::Info(BootFormat("网络状态 = {0} | ResType = {1} ",
                       {platform::ReachabilityName(reachability),
                        gm.ResLoadType == AssetLoadType::Assetbundle ? "Assetbundle" : "Editor"}));
  if (gm.ResLoadType == AssetLoadType::Assetbundle) {
    ReigsterEvent();
    if (reachability == platform::NetworkReachability::NotReachable) {
      AppEvent::BroadCastEvent(EventKeys::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
      return;
    }
    RequestGameVersionInfo();
    return;
  }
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

void GameStartEntity::RequestGameVersionInfo() {
  const auto version = GetAppMainVersion(builtin());
  if (!version) {
    Log::Error("Config/GameLocalVersion 不存在, 无法请求游戏版本信息");
    ContinueWithStoredContent();
    return;
  }
  versionFileName_ = BootFormat("{0}_{1}.dat", {FrameDefine::GAME_VERSION_NAME_WITHOUT_EXTEN, *version});
  const std::string address = BootFormat("{0}/{1}", {main().ResRemotePath.value_or(""), versionFileName_});
  Log::Debug(BootFormat("请求游戏版本信息 = {0}", {address}));
  if (!versionRequest_) versionRequest_ = std::make_unique<HttpRequestService>(NewClient());
  requestOutstanding_ = true;
  versionRequest_->GetString(address, [this](const std::optional<std::string>& text) {
    requestOutstanding_ = false;
    OnVersionText(text);
  });
}

void GameStartEntity::OnVersionText(const std::optional<std::string>& text) {
  if (!text || text->empty()) {
    Log::Error("游戏大版本文件请求失败，无法正常进入游戏");
    if (currentTryCount >= FrameDefine::TRY_COUTN) {
      UpdateShowTips(std::string(FrameI18N::网络不稳定));
      AppEvent::BroadCastEvent(EventKeys::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
      return;
    }
    ++currentTryCount;
    AddTimer(timers().Delay(kRetryDelaySeconds, [this] { RequestGameVersionInfo(); }));
    return;
  }
  RemoteRawDataContent = *text;
  const std::string address = BootFormat("{0}/{1}.sig", {main().ResRemotePath.value_or(""), versionFileName_});
  requestOutstanding_ = true;
  versionRequest_->GetString(address, [this](const std::optional<std::string>& sig) {
    requestOutstanding_ = false;
    OnVersionSignature(sig);
  });
}

void GameStartEntity::OnVersionSignature(const std::optional<std::string>& signature) {
  if (!signature || signature->empty()) {
    Refuse(versionFileName_, "its signature " + versionFileName_ + ".sig could not be fetched");
    ContinueWithStoredContent();
    return;
  }
  if (!platform::Ed25519::Verify(main().TrustedPublicKey, RemoteRawDataContent, Trimmed(*signature))) {
    Refuse(versionFileName_, "the signature does not verify against update.trustedPublicKey");
    ContinueWithStoredContent();
    return;
  }
  UseVersionRecord();
}

void GameStartEntity::UseVersionRecord() {
  std::string why;
  remoteGameInfoConfig = GameInfoConfig::Parse(RemoteRawDataContent, &why);
  if (!remoteGameInfoConfig) {
    Log::Error(std::string(FrameI18N::游戏版本解析失败) + ": " + why);
    Stop(std::string(FrameI18N::无法获取游戏版本信息));
    return;
  }
  const GameInfoConfig& remote = *remoteGameInfoConfig;
  if (!GameInfoConfig::IsSafeVersionName(remote.CodeVersion) || !GameInfoConfig::IsSafeVersionName(remote.DBVersion) ||
      !GameInfoConfig::IsSafeVersionName(remote.ResVersion)) {
    Refuse(versionFileName_, "a version is not a plain name");
    ContinueWithStoredContent();
    return;
  }
  bool haveLocal = false;
  if (auto text = env_->store->ReadAll(FrameDefine::GAME_VERSION_NAME)) {
    localGameInfoConfig = GameInfoConfig::Parse(*text);
    haveLocal = localGameInfoConfig.has_value();
  }
  if (!haveLocal) {
    localGameInfoConfig = GameInfoConfig{};
    localGameInfoConfig->GameMainVersion = remote.GameMainVersion;
    Log::Debug("本地版本信息为空, 使用服务器最新版本。");
  } else if (remote.IsOlderThan(*localGameInfoConfig)) {
    Refuse(versionFileName_, "published " + remote.Published.value_or("at no time") + ", before the stored record (" +
                                 localGameInfoConfig->Published.value_or("") + ")");
    ContinueWithStoredContent();
    return;
  }
  report_.downloaded.push_back(versionFileName_);
  const GameInfoConfig& local = *localGameInfoConfig;
  UpdateLocalVersion(local.VersionDes());
  UpdateRemoteVersion(remote.VersionDes());
  const std::string appVersion = GetAppMainVersion(builtin()).value_or("");
  const std::string remoteMain = remote.GameMainVersion.value_or("");
  Log::Info(BootFormat("读取本地版本号 = {0} | {1}", {appVersion, remoteMain}));
  if (appVersion != remoteMain)
    Log::Error(BootFormat("版本号不一致，需要更新游戏包 local = {0} | remote = {1}", {appVersion, remoteMain}));
  else
    Log::Debug(BootFormat("最新版本号和本地版本号一致，无需更新游戏安装包, Version = {0}", {remoteMain}));

  const std::string root = main().ResRemotePath.value_or("");
  downloadQueue_ = std::make_unique<RequestTaskQueueService>(NewClient());
  downloadQueue_->SetCallBack({}, [this](const std::optional<std::string>& error) { GameVersionInfoUpdateComplete(error); });
  if (local.CodeVersion != remote.CodeVersion) {
    downloadQueue_->AddTask(BootFormat("{0}/Code/{1}/{2}", {root, remote.CodeVersion.value_or(""), "Hotfix.bytes"}),
                            DownloadResType::ByteArray,
                            [this](const std::string&, DownloadTaskData& data, const ObjectRef&) { CodeUpdateComplete(data); },
                            {}, kMaxDownloadBytes);
  }
  if (local.DBVersion != remote.DBVersion) {
    downloadQueue_->AddTask(BootFormat("{0}/Database/{1}/{2}", {root, remote.DBVersion.value_or(""), "RnDatabase.db"}),
                            DownloadResType::ByteArray,
                            [this](const std::string&, DownloadTaskData& data, const ObjectRef&) {
                              DatabaseUpdateComplete(data);
                            },
                            {}, kMaxDownloadBytes);
  }
  if (downloadQueue_->TaskCount() > 0) {
    downloadQueue_->StartDownload();
    return;
  }
  Log::Info("必要资源已是最新版本，无需更新，无需更新");
  GameVersionInfoUpdateComplete(std::nullopt);
}

std::optional<std::string> GameStartEntity::CheckedDownload(const std::string& fileName, std::string_view gz,
                                                            const std::optional<std::string>& sha256,
                                                            const std::optional<std::string>& md5) {
  std::string why;
  auto bytes = platform::GzipInflate(gz, kMaxInflatedBytes, &why);
  if (!bytes) {
    Refuse(fileName, "not a whole gzip file: " + why);
    return std::nullopt;
  }
  if (!SameLowerHex(platform::Sha256Hex(*bytes), sha256) || !SameLowerHex(platform::Md5Hex(*bytes), md5)) {
    Refuse(fileName, "its hash differs from the version record's");
    return std::nullopt;
  }
  return bytes;
}

void GameStartEntity::CodeUpdateComplete(DownloadTaskData& data) {
  const GameInfoConfig& remote = *remoteGameInfoConfig;
  auto image = CheckedDownload("Hotfix.bytes", data.bytes(), remote.CodeSha256, remote.CodeMd5);
  if (!image) return;
  const auto stored = FakerTools::Instance().Faker(std::move(image));
  std::string error;
  if (!env_->store->Write(FrameDefine::DllName, *stored, &error)) {
    data.Fail("cannot write " + std::string(FrameDefine::DllName) + ": " + error);
    return;
  }
  report_.downloaded.push_back("Hotfix.bytes");
  Log::Info("code 解压完成");
}

void GameStartEntity::DatabaseUpdateComplete(DownloadTaskData& data) {
  const GameInfoConfig& remote = *remoteGameInfoConfig;
  auto db = CheckedDownload("RnDatabase.db", data.bytes(), remote.DBSha256, remote.DBMD5);
  if (!db) return;
  std::string error;
  if (!env_->store->Write(FrameDefine::DatabaseName, *db, &error)) {
    data.Fail("cannot write " + std::string(FrameDefine::DatabaseName) + ": " + error);
    return;
  }
  report_.downloaded.push_back("RnDatabase.db");
  Log::Info("data base 解压完成");
}

void GameStartEntity::GameVersionInfoUpdateComplete(const std::optional<std::string>& error) {
  if (error && !error->empty()) {
    Log::Error(BootFormat("必要资源更新失败，无法进入游戏 = {0}", {*error}));
    Stop(report_.tip);
    return;
  }
  if (refusedDownload_) {
    // The record names files that were not stored: keeping it would pair it with the old files.
    ContinueWithStoredContent();
    return;
  }
  if (!RemoteRawDataContent.empty()) {
    std::string why;
    if (!env_->store->Write(FrameDefine::GAME_VERSION_NAME, RemoteRawDataContent, &why))
      Log::Error("cannot write " + std::string(FrameDefine::GAME_VERSION_NAME) + ": " + why);
  }
  Log::Info(BootFormat("代码&&数据库更新完成 Code Version = {0}  Database Version = {1}",
                       {remoteGameInfoConfig->CodeVersion.value_or(""), remoteGameInfoConfig->DBVersion.value_or("")}));
  StartUpdateRes();
}

void GameStartEntity::StartUpdateRes() {
  GameMain& gm = main();
  const std::string remotePath = gm.ResRemotePath.value_or("");
  std::string root = BootFormat("{0}/AssetBundles/{1}", {remotePath, remoteGameInfoConfig->ResVersion.value_or("")});
  if (gm.GameEnv == GameMakeEnv::Dev && remotePath == gm.InternalResFullPath())
    root = BootFormat("{0}/AssetBundles/Dev", {remotePath});
  awaitingResources_ = true;
  ResourcesMgrService::Instance().StartGameUpdateResources(
      root, [this](const AssetBundleUpdateProgressInfo& info) { ShowUpdateInfo(info); },
      remoteGameInfoConfig->ResListSha256);
}

void GameStartEntity::ShowUpdateInfo(const AssetBundleUpdateProgressInfo& info) {
  const int percent = static_cast<int>(info.Progress * 100.0f);
  UpdateProgress(percent, 0);
  UpdateShowTips(BootFormat("progress : {0}%  speed : {1}",
                            {std::to_string(percent), std::to_string(static_cast<long long>(info.Speed))}));
}

bool GameStartEntity::waitingForNetwork() const {
  if (finished_) return false;
  return requestOutstanding_ || awaitingResources_ || (downloadQueue_ && downloadQueue_->running());
}

void GameStartEntity::ContinueWithStoredContent() {
  UpdateShowTips(std::string(FrameI18N::网络不稳定));
  AppEvent::BroadCastEvent(EventKeys::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
}

void GameStartEntity::Refuse(const std::string& fileName, const std::string& reason) {
  Log::Error("refused " + fileName + ": " + reason);
  report_.refused.emplace_back(fileName, reason);
  refusedDownload_ = true;
  if (env_ && env_->report) *env_->report = report_;
}

void GameStartEntity::Stop(const std::string& tip) {
  UpdateShowTips(tip);
  report_.stopped = true;
  Finish();
}

void GameStartEntity::Finish() {
  if (finished_) return;
  finished_ = true;
  report_.root = GameMain::Instance ? GameMain::Instance->ResRemotePath.value_or("") : "";
  if (env_ && env_->report) *env_->report = report_;
  if (env_ && env_->onFinished) env_->onFinished(report_);
}

// ---------------------------------------------------------------------------------------------
// Events and the entry

void GameStartEntity::ReigsterEvent() {
  if (eventsRegistered_) return;
  eventsRegistered_ = true;
  receipts_.push_back(AppEvent::OnEvent(EventKeys::event_ask_updateresoruces, MakeEventAction([this](const ObjectRef& payload) {
    const auto* info = payload.As<AssetBundleDownloadInfo>();
    if (!info) return;
    SwithShowMobileNetworkTips(
        true, BootFormat(FrameI18N::移动数据更新提示, {info->DownloadSizeCountDes}), [] { Log::Info("引导网络设置"); },
        [this] {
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
  awaitingResources_ = false;
  if (entering_) return;
  entering_ = true;
  // No collector to ask: memory is released as the downloads' buffers go.
  Log::Debug("所有资源都更新完成。");
  IconHelper::LoadIconMapping([this](bool) {
    UpdateProgress(100, 0.3, [this] {
      Log::Debug("资源文件更新完成，可以进入热更程序");
      ReadyEnterGame();
    });
  });
}

std::optional<std::string> GameStartEntity::ExpectedStoredModuleSha256() const {
  if (!env_ || !env_->store) return std::nullopt;
  if (env_->packaged) {
    const auto packaged = env_->packaged->Read(kPackagedModule);
    const auto stored = env_->store->ReadAll(FrameDefine::DllName);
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
    if (result.rolledBack || !result.entered) report_.refused.emplace_back(std::string(FrameDefine::DllName), result.refused);
    if (env_ && env_->report) *env_->report = report_;
    if (!result.entered) Stop(report_.tip);
  });
}

void GameStartEntity::OnAlreadyEnterGame() {
  Dispose();
  report_.entered = true;
  Finish();
}

}  // namespace framework
