/*
 * Runs one complete resource update without a window. It checks the options and settings, fetches
 * and verifies the version record, stages the module, the database and that record, then has the
 * resource manager download the bundles and build its maps. Answers come back through callbacks
 * that set local variables, and Pump drives the main-thread queue and the timers until such a
 * variable is set. The three waits share one deadline, fixed before the first request. Each stage
 * relies on the one before it, so a failure returns at once instead of going on with partial data.
 */
#include "app/update_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/data_folder.h"
#include "engine/assets/builtin_assets.h"
#include "framework/boot/game_main_settings.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/boot/update_trust.h"
#include "framework/boot/version_download.h"
#include "framework/boot/version_record_fetch.h"
#include "framework/core/event/app_event.h"
#include "framework/core/frame_define.h"
#include "framework/core/resources/resources_asset_bundle_loader.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "framework/core/update/asset_bundle_define.h"
#include "framework/core/update/cal_res_total_size.h"
#include "framework/core/update/http_client_factory.h"
#include "platform/io/http_settings.h"
#include "framework/core/update/install_set.h"
#include "platform/io/packaged_files.h"
#include "platform/io/safe_name.h"
#include "platform/io/timer_service.h"
#include "platform/io/writable_store.h"
#include "platform/main_thread_queue.h"
#include "platform/settings_file.h"
#include "platform/terminal.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// Until `done` or the deadline: take every answer the moment it is posted (the transfers never
// wait for this loop), and tick the timers with the real elapsed time.
bool Pump(const std::function<bool()>& done, Clock::time_point deadline) {
  // The first tick measures from here, so time spent before the wait is not handed to the timers.
  auto last = Clock::now();
  while (!done()) {
    // done() is tested before the deadline, so an answer that is already in counts as success even
    // when the time is up.
    if (Clock::now() > deadline) return false;
    platform::MainThreadQueue::Instance().DrainUntilEmpty();
    const auto now = Clock::now();
    platform::TimerService::Instance().Tick(std::chrono::duration<double>(now - last).count());
    last = now;
    // The second test avoids sleeping after the answer has come. The 10 ms limit keeps the timers
    // ticking and the deadline checked while nothing is posted.
    if (!done()) platform::MainThreadQueue::Instance().WaitForWork(std::chrono::milliseconds(10));
  }
  return true;
}

// Parsing runs with exceptions off: malformed text gives a discarded value, which fails
// is_object() and ends as nullopt, just like a missing asset or a GameVersion that is not an
// integer.
std::optional<int> AppMainVersion() {
  engine::BuiltinAssets builtin;
  const std::string* text = builtin.Text("Config/GameLocalVersion");
  if (!text) return std::nullopt;
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (!doc.is_object() || !doc.contains("GameVersion") || !doc["GameVersion"].is_number_integer()) return std::nullopt;
  return doc["GameVersion"].get<int>();
}

}  // namespace

// The options are bound by reference and filled when the command line is parsed, so the struct has
// to outlive that parse. `progress` has no flag here and keeps whatever the caller set.
void AddUpdateOptions(CLI::App& command, UpdateOptions& options) {
  command.add_option("--remote", options.remote, "Host base address (the root is BASE/ZEPH/GameResourcesUpdate)")
      ->required();
  command.add_option("--data-dir", options.dataDir, "Data folder (default: the game's data folder)");
  command.add_option("--timeout", options.timeoutSeconds, "Give up after this many seconds")->capture_default_str();
}

int RunUpdate(const UpdateOptions& options, std::ostream& out, std::ostream& err) {
  std::string base = options.remote;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // A remote made only of slashes is stripped to nothing above, so this catches more than an empty
  // argument.
  if (base.empty()) {
    err << "zeph update: --remote needs a host base address\n";
    return 2;
  }
  const std::filesystem::path dataDir = options.dataDir.empty() ? DefaultDataFolder() : std::filesystem::path(options.dataDir);
  if (dataDir.empty()) {
    err << "zeph update: no data folder (give --data-dir)\n";
    return 2;
  }
  const auto version = AppMainVersion();
  if (!version) {
    err << "zeph update: the built-in Config/GameLocalVersion is missing or has no integer \"GameVersion\"\n";
    return 2;
  }
  // Multiplying before the cast keeps fractions of a second: 1.5 becomes 1500 ms. The later waits
  // get only what the earlier ones left over.
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(options.timeoutSeconds * 1000));
  const std::string root = base + "/ZEPH/GameResourcesUpdate";

  platform::WritableStore store(dataDir);
  store.RemoveStaleTemporaries();
  platform::SettingsFile settingsFile;
  framework::GameMainSettings settings;
  std::string settingsError;
  // Read runs only when Load succeeded, so settingsError describes the first step that failed.
  if (!settingsFile.Load(dataDir / platform::SettingsFile::kFileName, settingsError) ||
      !framework::GameMainSettings::Read(settingsFile, settings, settingsError)) {
    err << "zeph update: " << settingsError << "\n";
    return 2;
  }
  // Connections and slow-retrieval limits: section "http".
  platform::HttpSettings http;
  if (!platform::HttpSettings::Read(settingsFile, http, settingsError)) {
    err << "zeph update: " << settingsError << "\n";
    return 2;
  }
  const framework::HttpClientFactory httpFactory = framework::CurlHttpClientFactory(http);

  // The same gate as the start-up: the roots of trust, then the signed version record.
  std::vector<std::string> notices;
  // TrustAnchor fills `notices` while the trust is being built, so they can be printed only
  // afterwards. They are shown even when a key is trusted.
  framework::UpdateTrust trust(settings.TrustAnchor(notices), store);
  for (const std::string& notice : notices) err << "zeph update: " << notice << "\n";
  // Without a trusted key no record could be accepted, so the run ends before any request goes
  // out.
  if (!trust.trustsAnyKey()) {
    err << "zeph update: nothing fetched\n";
    return 1;
  }
  const std::string recordName = "GameResVersion_" + std::to_string(*version) + ".dat";
  out << "version record " << root << "/" << recordName << "\n";
  // Empty until the callback runs, so it serves as both the result and the signal that ends the
  // wait. It is declared before `records` because the callback writes to it by reference.
  std::optional<framework::VersionRecordFetch::Result> answer;
  framework::VersionRecordFetch records(httpFactory(), trust);
  records.Fetch(root, recordName, std::to_string(*version),
                [&](framework::VersionRecordFetch::Result result) { answer = std::move(result); });
  // The outcome is read only when Pump returned true, which means that `answer` holds a value.
  if (!Pump([&] { return answer.has_value(); }, deadline) ||
      answer->outcome == framework::VersionRecordFetch::Outcome::Unreachable) {
    err << "zeph update: the version record could not be fetched\n";
    return 1;
  }
  // Refused roots are reported even when the record itself is accepted.
  for (const auto& [name, why] : answer->refusedRoots) err << "zeph update: refused " << name << ": " << why << "\n";
  if (answer->outcome == framework::VersionRecordFetch::Outcome::Refused) {
    err << "zeph update: refused " << recordName << ": " << answer->verdict.reason << "\n";
    return 1;
  }
  // Refers into `answer`, which therefore has to stay unchanged until the resource update has been
  // started with the record's file list.
  const framework::GameInfoConfig& record = *answer->verdict.record;
  const std::string resVersion = record.ResVersion.value_or("");
  // ResVersion becomes a path segment of the resource root, so it has to be a plain file name
  // before it is joined on. A record without one is tested as an empty string.
  if (!platform::IsPlainFileName(resVersion)) {
    err << "zeph update: the version record has no usable \"ResVersion\"\n";
    return 1;
  }
  const std::string resourceRoot = root + "/AssetBundles/" + resVersion;
  out << "resource version " << resVersion << ", root " << resourceRoot << "\n";

  platform::PackagedFiles packaged(platform::PackagedFiles::DefaultRoot());
  framework::ResourcesConfig config;
  config.mode = framework::AssetLoadType::Assetbundle;
  config.store = &store;
  config.update.maxStoreBytes = settings.maxStoreBytes;
  config.packaged = &packaged;
  config.httpFactory = httpFactory;
  auto& manager = framework::ResourcesMgrService::Instance();
  // From here on the manager is configured with pointers to locals, so each return below calls
  // ResetForTests first.
  manager.Configure(config);
  manager.Init();
  // Obtained from the manager, so its last use on each path comes before the reset.
  auto* update = manager.assetBundleResUpdate();

  // The version goes in as a set, as at the start-up: its module and database are checked and
  // staged, then the record, and the resource update switches all of them in with the list and
  // the manifest (the update's creation above has settled any switch a kill interrupted).
  framework::FakerTools::Instance().Init();
  std::optional<framework::GameInfoConfig> local;
  if (auto text = store.ReadAll(framework::FrameDefine::GAME_VERSION_NAME)) local = framework::GameInfoConfig::Parse(*text);
  // With no stored record, or one that does not parse, the comparison starts from a blank record
  // that carries only the main version.
  if (!local) {
    local = framework::GameInfoConfig{};
    local->GameMainVersion = record.GameMainVersion;
  }
  std::optional<framework::VersionDownload::Outcome> fetched;
  framework::VersionDownload versionFiles(store, httpFactory());
  // When Start returns false there is no wait and `fetched` stays empty; the code then goes on to
  // stage the record alone.
  if (versionFiles.Start(root, record, *local, [&](const framework::VersionDownload::Outcome& o) { fetched = o; }) &&
      !Pump([&] { return fetched.has_value(); }, deadline)) {
    err << "zeph update: timed out fetching the module and database\n";
    // Files staged before the time ran out are dropped, so that no partial set is left waiting to
    // be installed.
    framework::InstallSet(store).Discard();
    framework::ResourcesMgrService::ResetForTests();
    return 1;
  }
  if (fetched) {
    for (const auto& file : fetched->staged) out << "fetched " << file << "\n";
    for (const auto& [file, why] : fetched->refused) err << "zeph update: refused " << file << ": " << why << "\n";
    if (!fetched->error.empty()) err << "zeph update: " << fetched->error << "\n";
  }
  std::string stageError;
  // The record is staged last, and only if the downloaded files are whole. stageError stays empty
  // when the files were the problem, so its line is printed only for a failed Stage.
  if ((fetched && !fetched->whole()) ||
      !framework::InstallSet(store).Stage(framework::FrameDefine::GAME_VERSION_NAME, answer->text, &stageError)) {
    if (!stageError.empty()) err << "zeph update: " << stageError << "\n";
    err << "zeph update: nothing of this version was installed\n";
    framework::InstallSet(store).Discard();
    framework::ResourcesMgrService::ResetForTests();
    return 1;
  }

  bool mapsBuilt = false;
  // Subscribed before the update starts, so that an event raised during the start itself is not
  // missed.
  auto receipt = framework::AppEvent::OnEvent(framework::AssetBundleDefine::EVENT_UI_UPDATE_COMPOLETE,
                                              framework::MakeEventAction([&](const framework::ObjectRef&) { mapsBuilt = true; }));
  // The progress line is rewritten in place with a carriage return, which suits only a terminal.
  const bool showProgress = options.progress && platform::Terminal::Is(stderr);
  const auto started = Clock::now();
  manager.StartGameUpdateResources(
      resourceRoot,
      [&](const framework::AssetBundleUpdateProgressInfo& info) {
        if (showProgress) {
          err << "\rprogress " << static_cast<int>(info.Progress * 100) << "%  speed " << info.Speed << " KB/s   "
              << std::flush;
        }
      },
      record.SignedResourceFiles());
  // Index of the next stored file to print. The loop after the wait continues from it, so no name
  // is printed twice.
  size_t printed = 0;
  // Pump calls this condition up to twice a round, so the printing inside must be repeatable: it
  // moves `printed` on and does nothing when no new file has come.
  const bool ended = Pump([&] {
    // Each stored bundle as it arrives.
    for (; printed < update->storedFiles().size(); ++printed) {
      if (showProgress) err << "\r";
      out << "fetched " << update->storedFiles()[printed] << std::endl;
    }
    return mapsBuilt || update->phase() == framework::AssetBundleResUpdate::Phase::Stopped;
  }, deadline);
  // The handler writes to the local `mapsBuilt`, so the subscription has to end before this
  // function returns.
  receipt->Dispose();
  if (showProgress) err << "\n";

  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  // Prints whatever the wait left unprinted, so the names listed match the count in the summary.
  for (; printed < update->storedFiles().size(); ++printed) out << "fetched " << update->storedFiles()[printed] << "\n";
  const int64_t bytes = update->allBytesSize();
  // Whole KB per second: 2097152 bytes in 4 s are 2048 KB, so 512. A zero duration gives 0 instead
  // of a division by zero.
  const int64_t speed = seconds > 0 ? static_cast<int64_t>(static_cast<double>(bytes) / 1024.0 / seconds) : 0;
  out << "downloaded " << update->storedFiles().size() << " bundles, " << framework::CalResTotalSize(bytes) << " ("
      << bytes << " bytes) in " << static_cast<int64_t>(seconds * 1000) << " ms, " << speed << " KB/s\n";
  // `ended` is also true when the update stopped by itself, so ending in time is not enough: the
  // maps must be built and the phase must not be Stopped.
  if (!ended || update->phase() == framework::AssetBundleResUpdate::Phase::Stopped || !mapsBuilt) {
    err << "zeph update: "
        << (ended ? "the resource list could not be fetched or read: " + update->lastError() : std::string("timed out"))
        << "\n";
    framework::ResourcesMgrService::ResetForTests();
    return 1;
  }
  // Errors left at this point concern single files; they are reported but do not change the exit
  // code.
  if (!update->lastError().empty()) out << "failed files (fetched at a later launch): " << update->lastError() << "\n";
  // The cast relies on the Assetbundle mode configured above.
  auto* loader = static_cast<framework::ResourcesAssetBundleLoader*>(manager.resourcesLoad());
  out << "maps: " << loader->assetCount() << " asset names, " << loader->uiPackageCount() << " UI packages\n";
  // The manager holds pointers to this function's store and packaged files.
  framework::ResourcesMgrService::ResetForTests();
  return 0;
}

}  // namespace app
