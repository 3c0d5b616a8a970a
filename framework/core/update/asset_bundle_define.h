#pragma once
// Names, files and event keys of the resource update and the resource manager.

#include <array>
#include <string>
#include <string_view>

#include "framework/core/event/event_keys.h"

namespace framework {

class AssetBundleDefine {
 public:
  AssetBundleDefine() = delete;

  // The resource root in use; empty until an update starts. Main thread.
  static std::string ServerResourcesRootPath;

  static constexpr std::string_view VERSION_FILE = "version.bytes";
  static constexpr std::string_view READ_ONLY_DIR = "AssetBundles";
  static constexpr std::string_view VERSION_LOCAL_FILE = "local_version.bytes";
  static constexpr std::string_view MANIFEST_FILE = "manifest.bytes";
  static constexpr std::string_view AssetBundlesDir = "AssetBundles";
  // The bus keys, under the names this layer uses (COMPOLETE, sic, as published).
  static constexpr std::string_view ABDownloadSuccess = EventKeys::abDownloadSuccess;
  static constexpr std::string_view EVENT_UPDATESUCCESSONGAMING = EventKeys::EVENT_UPDATESUCCESSONGAMING;
  static constexpr std::string_view EVENT_UPDATE_SUCCESS_ON_GAMESTART = EventKeys::EVENT_UPDATE_SUCCESS_ON_GAMESTART;
  static constexpr std::string_view EVENT_UI_UPDATE_COMPOLETE = EventKeys::Event_UI_Update_Complete;
  static constexpr std::string_view EVENT_ASK_UPDATE_RESOURCES = EventKeys::event_ask_updateresoruces;
  static constexpr std::string_view EVENT_GAME_START_RESOURCES_UPDATE = EventKeys::event_game_start_resources_update;

  // Extensions (with the dot) whose assets are mapped by name: the engine's data asset, object
  // template, animation controller and scene, then the plain file kinds.
  static constexpr std::array<std::string_view, 9> MappingAssetTypes = {
      ".data", ".template", ".animator", ".scene", ".json", ".bytes", ".png", ".ogg", ".wav"};
  static bool IsMappingAssetType(std::string_view extension);

  // The platform segment of every bundle path: "Windows" on the desktop.
  static std::string_view RuntimePlatformName();

  // "AssetBundles/{platform}/{file}": a file's path relative to the writable store or the
  // packaged files.
  static std::string LocalPath(std::string_view fileName);
  // "{root}/{platform}/{file}": a file's remote address under a resource root.
  static std::string RemotePath(std::string_view root, std::string_view fileName);
};

}  // namespace framework
