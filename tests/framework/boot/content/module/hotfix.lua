-- Test module: enters the match scene and reports it.
local HotfixInit = {}

function HotfixInit.Start()
  if not framework.scene.load("Game scene") then error("no match scene") end
  framework.event.broadcast("Event_UI_Already_EnterGame")
end

return { ETHotfix = { HotfixInit = HotfixInit } }
