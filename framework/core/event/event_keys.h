#pragma once
// The keys published on the event bus. Each constant is spelled as its key. Payloads are none unless
// stated.

#include <string>
#include <string_view>

#include "framework/core/frame_define.h"

namespace framework::EventKeys {

// The game-logic module entered in interpreter mode; payload: the interpreter's domain object.
inline constexpr std::string_view KEY_REGISTER_EVENT = FrameDefine::KEY_REGISTER_EVENT;
// Start the start-up download (the version list names missing files, or the player accepted the
// mobile-network dialog).
inline constexpr std::string_view event_game_start_resources_update = "event_game_start_resources_update";
// The start-up download ended, or the start-up flow goes on without it.
inline constexpr std::string_view EVENT_UPDATE_SUCCESS_ON_GAMESTART = "EVENT_UPDATE_SUCCESS_ON_GAMESTART";
// The resource manager's name maps are built.
inline constexpr std::string_view Event_UI_Update_Complete = "Event_UI_Update_Complete";
// Ask whether to download over mobile network; payload: the download summary. Spelled so (sic)
// as its publishers on the bus spell it.
inline constexpr std::string_view event_ask_updateresoruces = "event_ask_updateresoruces";
// The game-logic module's first screen is up.
inline constexpr std::string_view Event_UI_Already_EnterGame = "Event_UI_Already_EnterGame";
// The in-game download ended without failure.
inline constexpr std::string_view EVENT_UPDATESUCCESSONGAMING = "EVENT_UPDATESUCCESSONGAMING";
// Prefix of the per-file key of the in-game download; see AbDownloadSuccessKey.
inline constexpr std::string_view abDownloadSuccess = "abDownloadSuccess";
// A resource response was unloaded; payload: the asset name.
inline constexpr std::string_view unload_asset = "unload_asset";
// Published at the end of the bonus round; nothing here listens. Spelled so on the bus that the
// module shares: not to be corrected.
inline constexpr std::string_view Interstital = "Interstital";
// Listened to by the scene item loader. Spelled so (sic) as its listener spells it.
inline constexpr std::string_view performance_swith = "performance_swith";
// Separator of the animation-state keys; see AnimationEventKey.
inline constexpr std::string_view AnimationEventSeparator = "_Event_";

// "abDownloadSuccess" + "_" + the local path of the downloaded file.
inline std::string AbDownloadSuccessKey(std::string_view localPath) {
  std::string key(abDownloadSuccess);
  key += '_';
  key += localPath;
  return key;
}

// entity id + "_Event_" + animation event type.
inline std::string AnimationEventKey(std::string_view entityId, std::string_view eventType) {
  std::string key(entityId);
  key += AnimationEventSeparator;
  key += eventType;
  return key;
}

}  // namespace framework::EventKeys
