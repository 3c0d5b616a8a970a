/*
 * Builds the environment that the start-up flow runs in, loads the boot scene and then drives the
 * flow frame by frame. Prepare checks options and settings, decides between online and offline,
 * creates the stores and fills env_ before registering the scene, because the scene receives a
 * pointer to env_. After that, Pump runs queued callbacks, timers and interface tweens, and the
 * flow reports its end through env_.onFinished, which sets finished_. A scene load requested by
 * the module can wait in deferredScene_ until Pump passes it to the engine, and finished() stays
 * false while it waits.
 */
#include "app/boot_start.h"

#include "app/module_extensions.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/scene/engine.h"
#include "framework/boot/boot_process_state.h"
#include "framework/boot/boot_scene.h"
#include "framework/boot/code_module.h"
#include "framework/boot/game_main.h"
#include "framework/boot/game_start_entity.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/icon_helper.h"
#include "framework/core/event/app_event.h"
#include "framework/core/resources/audio_service.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "game/live/live_content.h"
#include "framework/core/update/http_client_factory.h"
#include "platform/io/http_settings.h"
#include "platform/io/network_reachability.h"
#include "platform/io/timer_service.h"
#include "platform/main_thread_queue.h"
#include "platform/settings_file.h"
#include "platform/settings_sections.h"
#include "platform/uikit/ui_system.h"
#include "services/localization/language_setting.h"
#include "services/localization/ui_helper.h"

namespace app {

namespace {

// The sections this file reads.
[[maybe_unused]] const bool kSectionsDeclared = platform::SettingsSections::Declare({"network"});

// A missing section or key is no error: it returns true and leaves `out` empty, and Prepare then
// picks the default. `out` must be empty on entry, because the check after parsing takes an empty
// `out` as the sign of a bad value.
bool ReadNetworkSetting(const platform::SettingsFile& file, std::optional<platform::NetworkReachability>& out,
                        std::string& error) {
  const nlohmann::json* network = file.Section("network");
  if (!network) return true;
  if (!platform::SettingsFile::OnlyKnownKeys(*network, "network", {"reachability"}, error)) return false;
  auto it = network->find("reachability");
  if (it == network->end()) return true;
  // A value that is not a string skips the parse, so a number or a boolean ends in the same error
  // as an unknown word.
  if (it->is_string()) out = platform::ParseReachabilitySetting(it->get<std::string>());
  if (!out) {
    error = "network.reachability must be \"none\", \"carrier\" or \"local\"";
    return false;
  }
  return true;
}

// The device language from the locale the process runs in (LC_ALL, LC_MESSAGES, LANG).
services::SystemLanguage SystemLanguageFromLocale() {
  // The first variable that is set and not empty decides alone. With LC_ALL=en_US and LANG=de_DE
  // the result is English, as LANG is not looked at.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    const std::string_view v(value);
    // The longer prefixes are tested before plain "zh", which would otherwise match them too:
    // zh_TW.UTF-8 gives Traditional, zh_CN.UTF-8 gives Simplified.
    if (v.starts_with("zh_TW") || v.starts_with("zh_HK")) return services::SystemLanguage::ChineseTraditional;
    if (v.starts_with("zh")) return services::SystemLanguage::ChineseSimplified;
    const std::pair<std::string_view, services::SystemLanguage> others[] = {
        {"ko", services::SystemLanguage::Korean},   {"ja", services::SystemLanguage::Japanese},
        {"fr", services::SystemLanguage::French},   {"de", services::SystemLanguage::German},
        {"es", services::SystemLanguage::Spanish},  {"ru", services::SystemLanguage::Russian}};
    for (const auto& [prefix, language] : others)
      if (v.starts_with(prefix)) return language;
    return services::SystemLanguage::English;
  }
  return services::SystemLanguage::English;
}

std::filesystem::path MakeScratch() {
  // mkdtemp replaces the six X characters in place, so the template has to be a writable string,
  // and that same string then holds the folder's real name. An empty path tells the caller that
  // creation failed.
  std::string tmpl = (std::filesystem::temp_directory_path() / "zeph-boot-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return {};
  return tmpl;
}

}  // namespace

// Defined here and not in the header, where ModuleExtensions is only declared: the unique_ptr
// member needs the complete type to destroy it.
BootStart::BootStart() = default;

// The stores and env_ are members, so they are still alive while this body ends the extensions and
// the flow that may use them. The folder goes last.
BootStart::~BootStart() {
  extensions_.reset();
  // The flow's callbacks point into this environment: end them first.
  framework::GameStartEntity::ResetForTests();
  framework::Hotfix::ResetForTests();
  // scratch_ is set only when Prepare made a temporary folder, so a data folder named by the
  // engine is left in place. The error_code overload reports a failed removal without throwing out
  // of the destructor.
  if (!scratch_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
  }
}

void BootStart::ResetProcessState() { framework::BootProcessState::Reset(); }

bool BootStart::Prepare(engine::Engine& engine, const BootOptions& options, std::string& error) {
  headless_ = options.headless;
  deviceLanguage_ = options.deviceLanguage;
  engine_ = &engine;
  align_ = options.alignSceneLoadFrames;
  // An empty choice passes this check and becomes "btn_internal" below; any other word than the
  // two names is refused.
  if (!options.remoteNode.empty() && options.remoteNode != "internal" && options.remoteNode != "oversea") {
    error = "--remote-node must be internal or oversea";
    return false;
  }
  answer_ = options.remoteNode == "oversea" ? "btn_oversea" : "btn_internal";

  std::filesystem::path dataDir = engine.options().dataDir;
  if (dataDir.empty()) {
    scratch_ = MakeScratch();
    if (scratch_.empty()) {
      error = "cannot create a temporary data folder";
      return false;
    }
    dataDir = scratch_;
  }
  // All settings are read before the reachability is set and the stores are created, so an
  // unusable file returns early with the process's network state untouched.
  platform::SettingsFile settings;
  if (!settings.Load(dataDir / platform::SettingsFile::kFileName, error)) return false;
  framework::GameMainSettings boot;
  if (!framework::GameMainSettings::Read(settings, boot, error)) return false;
  framework::ModuleSettings module;
  if (!framework::ModuleSettings::Read(settings, module, error)) return false;
  std::optional<platform::NetworkReachability> reachability;
  if (!ReadNetworkSetting(settings, reachability, error)) return false;
  platform::HttpSettings http;
  if (!platform::HttpSettings::Read(settings, http, error)) return false;

  const framework::GameMainSettings defaults;
  // A host counts as configured when it differs from a default-built GameMainSettings. Writing the
  // default address into the settings file therefore has the same effect as leaving it out.
  const bool hostsConfigured = boot.internalBase != defaults.internalBase || boot.overseaBase != defaults.overseaBase;
  if (!options.remote.empty()) {
    // Trailing slashes are dropped, so "host/root//" becomes "host/root" for both nodes. This
    // replaces whatever hosts the settings gave.
    std::string base = options.remote;
    while (!base.empty() && base.back() == '/') base.pop_back();
    boot.internalBase = base;
    boot.overseaBase = base;
  }
  // With offlineUnlessRemote, hosts from the settings do not count and only options.remote leads
  // online. options.offline wins over both, and the reachability setting matters only once the
  // online branch is taken.
  const bool remoteNamed = !options.remote.empty() || (hostsConfigured && !options.offlineUnlessRemote);
  // Without a host to ask, the start-up is offline: it enters with what is stored and packaged.
  if (options.offline || !remoteNamed)
    platform::SetReachability(platform::NetworkReachability::NotReachable);
  else
    platform::SetReachability(reachability.value_or(platform::NetworkReachability::ReachableViaLocalAreaNetwork));

  store_ = std::make_unique<platform::WritableStore>(dataDir);
  store_->RemoveStaleTemporaries();
  packaged_ = std::make_unique<platform::PackagedFiles>(platform::PackagedFiles::DefaultRoot());
  builtin_ = std::make_unique<engine::BuiltinAssets>(engine.assets().root());
  extensions_ = std::make_unique<ModuleExtensions>(dataDir);
  env_.httpFactory = framework::CurlHttpClientFactory(http);
  env_.settings = boot;
  env_.module = module;
  // env_ borrows raw pointers to objects that this BootStart owns, and the callback below captures
  // `this`. The object must therefore stay at one address, which the deleted copy operations
  // ensure.
  env_.store = store_.get();
  env_.packaged = packaged_.get();
  env_.prefs = &engine.prefs();
  env_.builtin = builtin_.get();
  env_.report = &report_;
  env_.onFinished = [this](const framework::StartupReport& report) {
    report_ = report;
    finished_ = true;
  };
  // Needs env_.module and deviceLanguage_ to be set already, since it copies both into the
  // services. The lines below use the loadText and converLanguage callbacks it installs.
  FillModuleServices(engine);
  // The published tuning is what the resource manager maps as "tuning", once the start-up has
  // built its maps; until then (and offline without a stored one) the built-in tuning plays.
  game::LiveContent::Inst().SetPublished(env_.moduleServices.loadText);
  // The loading page is made before the module picks the language: it shows in the language the
  // module will pick, the player's setting or else the device's.
  const std::string language =
      env_.module.language.empty() ? env_.moduleServices.converLanguage() : env_.module.language;
  // A language named in the module settings takes precedence; the rule in converLanguage is asked
  // only when that setting is empty.
  services::UIHelper::SetUILanguage(language, true);

  // Registration comes first because LoadSceneNow finds the scene by name, and env_ must be
  // complete by then because the scene is given its address.
  framework::BootScene::Register(engine.scenes(), &env_);
  if (!engine.LoadSceneNow(framework::BootScene::kName)) {
    error = "the boot scene could not be loaded";
    return false;
  }
  return true;
}

void BootStart::FillModuleServices(engine::Engine& engine) {
  framework::ModuleServices& s = env_.moduleServices;
  s.languageSetting = env_.module.language;
  // The device flag is copied into the callback. When it is false the locale is never read, so the
  // answer does not depend on the machine's environment.
  s.converLanguage = [device = deviceLanguage_] {
    return services::LanguageSetting::Instance().ConverLanguage(device ? SystemLanguageFromLocale()
                                                                       : services::SystemLanguage::Unknown);
  };
  s.setLanguage = [](const std::string& code, bool isLocal) {
    services::LanguageSetting::Instance().SetGameLanguage(code, isLocal);
  };
  s.getText = [](const std::string& key) { return services::LanguageSetting::Instance().GetText(key); };
  engine::Engine* eng = &engine;
  // With no alignment the engine gets the request at once. Otherwise a known scene is parked and
  // reported as accepted, and Pump loads it later; a second request before that replaces the
  // first.
  s.loadScene = [this, eng](const std::string& name) {
    if (align_ <= 0) return eng->scenes().LoadScene(name);
    if (!eng->scenes().Has(name)) return eng->scenes().LoadScene(name);  // refused and logged
    deferredScene_ = name;
    return true;
  };
  s.loadText = [](const std::string& name) -> std::optional<std::string> {
    auto response = framework::ResourcesMgrService::Instance().LoadAsset(name);
    if (!response || !response->Data()) return std::nullopt;
    return response->Data()->Text();
  };
  // `done` is called with nullopt when the response or its data is missing, so a failed load still
  // answers the caller.
  s.loadTextAsync = [](const std::string& name, std::function<void(const std::optional<std::string>&)> done) {
    framework::ResourcesMgrService::Instance().LoadAssetAsync(
        name, [done = std::move(done)](std::shared_ptr<framework::IResResponse> response) {
          if (!response || !response->Data()) done(std::nullopt);
          else done(response->Data()->Text());
        });
  };
  s.unloadAsset = [](const std::string& name) { framework::ResourcesMgrService::Instance().UnloadAsset(name); };
  s.icon = [](const std::string& key) { return framework::IconHelper::GetIcon(key); };
  // Shared by the download callback and playDownloadProgress, so the pair lives on after this
  // function returns. It reads 0, 0 until the first report arrives.
  auto progress = std::make_shared<std::pair<double, double>>(0.0, 0.0);
  s.startPlayDownload = [progress](std::function<void(double, double)> report) {
    auto& resources = framework::ResourcesMgrService::Instance();
    // Only once the start-up's update has read the resource list is there a play list to fetch.
    if (!resources.assetBundleResUpdate() || !resources.assetBundleResUpdate()->serverVersion()) return false;
    resources.GamingUpdateResources([progress, report](const framework::AssetBundleUpdateProgressInfo& info) {
      *progress = {info.Progress, info.Speed};
      // The shared pair is updated before this line, so progress can be polled even when the
      // caller passes no report function.
      if (report) report(info.Progress, info.Speed);
    });
    return true;
  };
  s.stopPlayDownload = [] { framework::ResourcesMgrService::Instance().StopGamingUpdate(); };
  s.playDownloadProgress = [progress] { return *progress; };
  s.playSound = [](const std::string& name) { return framework::AudioService::Instance().Play(name); };
  s.stopSounds = [] { framework::AudioService::Instance().StopAll(); };
  s.setVolume = [](double v) { framework::AudioService::Instance().SetVolume(static_cast<float>(v)); };
  s.setTuning = [](const std::optional<std::string>& text) {
    game::LiveContent& live = game::LiveContent::Inst();
    live.SetOverride(text);
    // What the experiment says on its own, whatever the publication sets beside it.
    game::Tuning scratch;
    // The text is applied a second time, to a throwaway Tuning, just to learn which entries are
    // accepted and which refused. Without a text a default Result stands in.
    game::TuningSchema::Result r = text ? game::TuningSchema::Apply(*text, scratch) : game::TuningSchema::Result{};
    std::vector<std::string> faults;
    for (const auto& p : r.refused) faults.push_back(p.Text());
    return std::make_pair(std::move(r.applied), std::move(faults));
  };
  // The callback fires from TimerService::Tick, which Pump calls with real seconds, so the delay
  // runs in real time and ends on the thread that pumps.
  s.delay = [](double seconds, std::function<void()> callback) {
    return platform::TimerService::Instance().Delay(seconds, std::move(callback));
  };
  s.cancelDelay = [](uint64_t id) { platform::TimerService::Instance().Cancel(id); };
}

void BootStart::Pump(double realSeconds) {
  // Added before the queue is drained, so the frame in which the flow finishes still counts
  // towards the total.
  if (!finished_) seconds_ += realSeconds;
  // Answers that arrive while the frame's callbacks run are taken in this frame too: each one
  // lets the road make its next request at once.
  platform::MainThreadQueue::Instance().DrainUntilEmpty();
  platform::TimerService::Instance().Tick(realSeconds);
  platform::uikit::UiSystem::Instance().Tick(realSeconds);
  if (headless_ && !finished_) framework::GameStartEntity::Instance().AnswerNodeChoice(answer_);
  // The coming frame is number frameCount() + 1; the load takes effect at its end.
  if (deferredScene_ && (engine_->time().frameCount() + 1) % static_cast<uint64_t>(align_) == 0) {
    // With align_ 6 and frameCount() 10 the coming frame is 11 and the load waits; one frame later
    // it is 12, a multiple of 6, and the load goes out.
    engine_->scenes().LoadScene(*deferredScene_);
    // Clearing the request lets finished() become true and keeps the scene from being loaded again
    // at the next multiple.
    deferredScene_.reset();
  }
}

// The pointer is borrowed from the flow's RootView, so fetch it anew when needed instead of
// keeping it across frames.
platform::uikit::Component* BootStart::page() const { return framework::GameStartEntity::Instance().RootView.get(); }

// Does nothing while no GameMain instance exists, so a front end may forward a pause at any point
// of the start-up.
void BootStart::Pause(bool paused) {
  if (framework::GameMain::Instance) framework::GameMain::Instance->OnApplicationPause(paused);
}

void BootStart::Quit() {
  if (framework::GameMain::Instance) framework::GameMain::Instance->OnApplicationQuit();
}

}  // namespace app
