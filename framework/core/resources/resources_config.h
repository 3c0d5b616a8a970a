#pragma once

#include <filesystem>

#include "framework/core/update/asset_load_type.h"
#include "framework/core/update/http_client_factory.h"
#include "framework/core/update/res_update_settings.h"

namespace engine {
class BuiltinAssets;
}
namespace platform {
class MainThreadQueue;
class PackagedFiles;
class TimerService;
class WritableStore;
}  // namespace platform

namespace framework {

// What the resource manager works with; set before Init(). The pointers must outlive the
// manager; null ones fall back as noted.
struct ResourcesConfig {
  AssetLoadType mode = AssetLoadType::Assetbundle;
  // The data folder. Without one nothing is stored or downloaded.
  platform::WritableStore* store = nullptr;
  // The packaged files (indexed on Init). Without them nothing is packaged.
  platform::PackagedFiles* packaged = nullptr;
  // The authoring folder of the Editor mode, read only in the development environment.
  std::filesystem::path editorRoot = DefaultEditorRoot();
  // Makes the HTTP clients of the update; empty: a CurlHttpClient on the main-thread queue.
  HttpClientFactory httpFactory;
  // Holds "Config/ResourcesMap"; null: the application's own built-in resources.
  const engine::BuiltinAssets* builtin = nullptr;
  // The frame's timers (the download speed); null: TimerService::Instance().
  platform::TimerService* timers = nullptr;
  // Where asynchronous loads continue, one step a frame; null: MainThreadQueue::Instance().
  platform::MainThreadQueue* queue = nullptr;
  ResUpdateSettings update;

  // The repository's content/remote.
  static std::filesystem::path DefaultEditorRoot();
};

}  // namespace framework
