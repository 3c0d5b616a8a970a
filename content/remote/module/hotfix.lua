-- The default game-logic module. Its entry picks the language (the player's setting, else the
-- localization's rule for the device language), loads the match scene, sets its hooks and reports
-- that the game is entered, which closes the loading page; then it fetches the files for play (the
-- published sounds), which load by name once the download has ended.

local HotfixInit = {}

local paused = false
local frames = 0

-- Runs every frame: keep it to a few instructions.
local function OnFrame()
  if not paused then frames = frames + 1 end
end

local function OnPause(isPaused)
  paused = isPaused
end

local function OnQuit()
  framework.log.info("module quits after " .. frames .. " frames")
end

-- A tip of the game database in the player's language, on the loading page while the match
-- scene comes up. A missing or damaged database only means no tip.
local function ShowTip(language)
  local ok, rows = pcall(function()
    framework.database.open()
    local found = framework.database.query("SELECT text FROM tips WHERE lang = ? ORDER BY id", language)
    framework.database.close()
    return found
  end)
  if ok and type(rows) == "table" and #rows > 0 then
    framework.event.broadcast("Event_UI_Show_Tips", rows[math.random(#rows)].text)
  elseif not ok then
    framework.log.warning("no loading tip: " .. tostring(rows))
  end
end

function HotfixInit.Start()
  local language = framework.lang.setting() or framework.lang.conver_language()
  framework.lang.set(language, false)
  ShowTip(language)
  if not framework.scene.load("Game scene") then
    error("the scene 'Game scene' could not be loaded")
  end
  framework.hooks.set_frame(OnFrame)
  framework.hooks.set_pause(OnPause)
  framework.hooks.set_quit(OnQuit)
  framework.event.broadcast("Event_UI_Already_EnterGame")
  -- The play download is a bonus: a host without it, or a refusal, never costs the game its entry.
  local ok, started = pcall(framework.download.start)
  if not (ok and started) then
    framework.log.info("no play download: " .. (ok and "the game started without a resource update" or tostring(started)))
  end
end

return { ETHotfix = { HotfixInit = HotfixInit } }
