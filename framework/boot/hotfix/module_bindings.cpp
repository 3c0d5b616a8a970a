#include "framework/boot/hotfix/module_bindings.h"

#include <utility>

#include <lua.hpp>

#include "engine/core/console.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/hotfix/module_value_bridge.h"
#include "framework/core/log/log.h"
#include "platform/script/lua_args.h"
#include "platform/script/lua_function.h"
#include "platform/script/lua_host_error.h"

namespace framework {

using platform::LuaArgs;
using platform::LuaDomain;
using platform::LuaHostError;

ModuleBindings::ModuleBindings(std::shared_ptr<LuaDomain> domain, ModuleServices services, Hotfix& hotfix)
    : domain_(std::move(domain)), services_(std::move(services)), hotfix_(hotfix) {}

ModuleBindings::~ModuleBindings() { Detach(); }

// The flag is set first, so module code that runs during the clean-up cannot start new listeners
// or timers. Both maps are moved out before they are walked, because an unlisten or cancel that
// leads back here must not change the container being iterated. A second call, as from the
// destructor after Unload, does nothing.
void ModuleBindings::Detach() {
  if (detached_) return;
  detached_ = true;
  auto listeners = std::move(listeners_);
  for (auto& [id, unlisten] : listeners)
    if (unlisten) unlisten();
  auto timers = std::move(timers_);
  if (services_.cancelDelay)
    for (const auto& [id, pending] : timers) services_.cancelDelay(id);
}

// Unloading is tested before availability. Functions that need no service pass true and use only
// the first test. The exception type is the one the host functions here use to report an error to
// the module.
void ModuleBindings::Require(bool available, const char* what) const {
  if (detached_) throw LuaHostError("the module has been unloaded");
  if (!available) throw LuaHostError(std::string(what) + " is not available");
}

void ModuleBindings::InstallTable(const std::string& name,
                                  std::initializer_list<std::pair<const char*, LuaDomain::HostFunction>> functions) {
  auto domain = domain_.lock();
  if (!domain) return;
  domain->AddBinding(name, [&](lua_State* L) {
    lua_createtable(L, 0, static_cast<int>(functions.size()));
    for (const auto& [fname, fn] : functions) {
      LuaDomain::PushHostFunction(L, fn);
      // lua_setfield pops the function, so the new table is back on top for the next round and is
      // what remains at the end.
      lua_setfield(L, -2, fname);
    }
  });
}

// A host callback that calls the module function at `index` (nil: an empty callback).
std::function<void()> ModuleBindings::HookCall(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return {};
  LuaArgs::Function(L, index, "hook");
  // Shared, so that copies of the returned callback refer to one held Lua function.
  auto fn = std::make_shared<platform::LuaFunction>(LuaDomain::Of(L)->Hold(L, index));
  return [domain = domain_, fn] {
    // Hooks are called in place (see Hotfix): the module may replace or clear this very hook while
    // it runs, destroying these captures. The call holds the domain itself and reads nothing of fn
    // once module code runs (see LuaDomain::Call); no capture is used after it.
    if (auto d = domain.lock()) d->Call(*fn);
  };
}

void ModuleBindings::InstallServices() {
  auto self = shared_from_this();
  InstallTable("event", {
      {"broadcast", [self](lua_State* L) { return self->Broadcast(L); }},
      {"listen", [self](lua_State* L) { return self->Listen(L); }},
      {"unlisten", [self](lua_State* L) {
         self->Require(true, "framework.event.unlisten");
         auto it = self->listeners_.find(LuaArgs::Integer(L, 1, "id"));
         if (it != self->listeners_.end()) {
           auto unlisten = std::move(it->second);
           self->listeners_.erase(it);
           if (unlisten) unlisten();
         }
         return 0;
       }},
  });
  InstallTable("scene", {
      {"load", [self](lua_State* L) {
         const std::string name = LuaArgs::String(L, 1, "scene name");
         self->Require(bool(self->services_.loadScene), "framework.scene.load");
         lua_pushboolean(L, self->services_.loadScene(name));
         return 1;
       }},
  });
  InstallTable("res", {
      {"load_text", [self](lua_State* L) {
         const std::string name = LuaArgs::String(L, 1, "asset name");
         self->Require(bool(self->services_.loadText), "framework.res.load_text");
         const auto text = self->services_.loadText(name);
         if (text) lua_pushlstring(L, text->data(), text->size());
         else lua_pushnil(L);
         return 1;
       }},
      {"load_text_async", [self](lua_State* L) {
         const std::string name = LuaArgs::String(L, 1, "asset name");
         LuaArgs::Function(L, 2, "callback");
         self->Require(bool(self->services_.loadTextAsync), "framework.res.load_text_async");
         auto fn = std::make_shared<platform::LuaFunction>(LuaDomain::Of(L)->Hold(L, 2));
         std::weak_ptr<ModuleBindings> weak = self;
         self->services_.loadTextAsync(name, [weak, fn](const std::optional<std::string>& text) {
           auto me = weak.lock();
           if (!me || me->detached_) return;
           if (auto d = me->domain_.lock()) d->Call(*fn, [&text](lua_State* S) {
             if (text) lua_pushlstring(S, text->data(), text->size());
             else lua_pushnil(S);
             return 1;
           });
         });
         return 0;
       }},
      {"unload", [self](lua_State* L) {
         const std::string name = LuaArgs::String(L, 1, "asset name");
         self->Require(bool(self->services_.unloadAsset), "framework.res.unload");
         self->services_.unloadAsset(name);
         return 0;
       }},
      {"icon", [self](lua_State* L) {
         const std::string key = LuaArgs::String(L, 1, "icon key");
         self->Require(bool(self->services_.icon), "framework.res.icon");
         const auto icon = self->services_.icon(key);
         if (icon) lua_pushlstring(L, icon->data(), icon->size());
         else lua_pushnil(L);
         return 1;
       }},
  });
  InstallTable("download", {
      {"start", [self](lua_State* L) {
         std::function<void(double, double)> progress;
         if (!lua_isnoneornil(L, 1)) {
           LuaArgs::Function(L, 1, "progress");
           auto fn = std::make_shared<platform::LuaFunction>(LuaDomain::Of(L)->Hold(L, 1));
           std::weak_ptr<ModuleBindings> weak = self;
           progress = [weak, fn](double p, double speed) {
             auto me = weak.lock();
             if (!me || me->detached_) return;
             if (auto d = me->domain_.lock()) d->Call(*fn, [p, speed](lua_State* S) {
               lua_pushnumber(S, p);
               lua_pushnumber(S, speed);
               return 2;
             });
           };
         }
         self->Require(bool(self->services_.startPlayDownload), "framework.download.start");
         lua_pushboolean(L, self->services_.startPlayDownload(std::move(progress)));
         return 1;
       }},
      {"stop", [self](lua_State*) {
         self->Require(bool(self->services_.stopPlayDownload), "framework.download.stop");
         self->services_.stopPlayDownload();
         return 0;
       }},
      {"progress", [self](lua_State* L) {
         self->Require(bool(self->services_.playDownloadProgress), "framework.download.progress");
         const auto [p, speed] = self->services_.playDownloadProgress();
         lua_pushnumber(L, p);
         lua_pushnumber(L, speed);
         return 2;
       }},
  });
  InstallTable("audio", {
      {"play", [self](lua_State* L) {
         const std::string name = LuaArgs::String(L, 1, "sound name");
         self->Require(bool(self->services_.playSound), "framework.audio.play");
         lua_pushboolean(L, self->services_.playSound(name));
         return 1;
       }},
      {"stop", [self](lua_State*) {
         self->Require(bool(self->services_.stopSounds), "framework.audio.stop");
         self->services_.stopSounds();
         return 0;
       }},
      {"volume", [self](lua_State* L) {
         const double v = LuaArgs::Number(L, 1, "volume");
         self->Require(bool(self->services_.setVolume), "framework.audio.volume");
         self->services_.setVolume(v);
         return 0;
       }},
  });
  InstallTable("tuning", {
      {"set", [self](lua_State* L) {
         std::optional<std::string> text;
         if (lua_type(L, 1) == LUA_TSTRING) text = LuaArgs::String(L, 1, "tuning");
         else if (lua_type(L, 1) == LUA_TTABLE) text = ModuleValueBridge::ReadJson(L, 1).dump();
         else if (!lua_isnoneornil(L, 1))
           throw LuaHostError(std::string("bad argument #1 (tuning): table, string or nil expected, got ") + luaL_typename(L, 1));
         self->Require(bool(self->services_.setTuning), "framework.tuning.set");
         const auto [taken, faults] = self->services_.setTuning(text);
         for (const std::vector<std::string>* list : {&taken, &faults}) {
           lua_createtable(L, static_cast<int>(list->size()), 0);
           for (size_t i = 0; i < list->size(); ++i) {
             lua_pushlstring(L, (*list)[i].data(), (*list)[i].size());
             lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
           }
         }
         return 2;
       }},
  });
  InstallTable("lang", {
      {"setting", [self](lua_State* L) {
         self->Require(true, "framework.lang.setting");
         const std::string& code = self->services_.languageSetting;
         if (code.empty()) lua_pushnil(L);
         else lua_pushlstring(L, code.data(), code.size());
         return 1;
       }},
      {"conver_language", [self](lua_State* L) {
         self->Require(bool(self->services_.converLanguage), "framework.lang.conver_language");
         const std::string code = self->services_.converLanguage();
         lua_pushlstring(L, code.data(), code.size());
         return 1;
       }},
      {"set", [self](lua_State* L) {
         const std::string code = LuaArgs::String(L, 1, "language code");
         const bool isLocal = LuaArgs::Truthy(L, 2);
         self->Require(bool(self->services_.setLanguage), "framework.lang.set");
         self->services_.setLanguage(code, isLocal);
         return 0;
       }},
      {"get_text", [self](lua_State* L) {
         const std::string key = LuaArgs::String(L, 1, "text key");
         self->Require(bool(self->services_.getText), "framework.lang.get_text");
         const std::string text = self->services_.getText(key);
         lua_pushlstring(L, text.data(), text.size());
         return 1;
       }},
  });
  InstallTable("hooks", {
      {"set_frame", [self](lua_State* L) {
         self->Require(true, "framework.hooks");
         self->hotfix_.FrameHook = self->HookCall(L, 1);
         return 0;
       }},
      {"set_late_frame", [self](lua_State* L) {
         self->Require(true, "framework.hooks");
         self->hotfix_.LateFrameHook = self->HookCall(L, 1);
         return 0;
       }},
      {"set_quit", [self](lua_State* L) {
         self->Require(true, "framework.hooks");
         self->hotfix_.QuitHook = self->HookCall(L, 1);
         return 0;
       }},
      {"set_pause", [self](lua_State* L) {
         self->Require(true, "framework.hooks");
         if (lua_isnoneornil(L, 1)) {
           self->hotfix_.PauseHook = {};
           return 0;
         }
         LuaArgs::Function(L, 1, "hook");
         auto fn = std::make_shared<platform::LuaFunction>(LuaDomain::Of(L)->Hold(L, 1));
         self->hotfix_.PauseHook = [domain = self->domain_, fn](bool paused) {
           if (auto d = domain.lock()) d->Call(*fn, [paused](lua_State* S) {
             lua_pushboolean(S, paused);
             return 1;
           });
         };
         return 0;
       }},
  });
  InstallTable("timer", {
      {"delay", [self](lua_State* L) { return self->Delay(L); }},
      {"cancel", [self](lua_State* L) {
         self->Require(bool(self->services_.cancelDelay), "framework.timer.cancel");
         const auto id = static_cast<uint64_t>(LuaArgs::Integer(L, 1, "timer id"));
         if (self->timers_.erase(id) > 0) self->services_.cancelDelay(id);
         return 0;
       }},
  });
}

int ModuleBindings::Broadcast(lua_State* L) {
  const std::string key = LuaArgs::String(L, 1, "event key");
  std::optional<std::string> payload;
  // The actual type decides, without Lua's usual conversion: a payload of 5 is refused with "got
  // number", though Lua could turn it into a string. None and nil send the event without a
  // payload, which differs from sending an empty string.
  switch (lua_type(L, 2)) {
    case LUA_TNONE:
    case LUA_TNIL:
      break;
    case LUA_TSTRING:
      payload = LuaArgs::String(L, 2, "payload");
      break;
    case LUA_TTABLE:
      if (!jsonBridge_) throw LuaHostError("table payloads need the JSON bridge");
      // The table crosses as JSON text; a listener in "json" mode gets a table again, another one
      // gets the text.
      payload = ModuleValueBridge::ReadJson(L, 2).dump();
      break;
    default:
      throw LuaHostError(std::string("bad argument #2 (payload): string or table expected, got ") + luaL_typename(L, 2));
  }
  Require(bool(services_.broadcast), "framework.event.broadcast");
  services_.broadcast(key, payload);
  return 0;
}

int ModuleBindings::Listen(lua_State* L) {
  const std::string key = LuaArgs::String(L, 1, "event key");
  LuaArgs::Function(L, 2, "listener");
  // A mode other than "json" is not an error; the payload then arrives as plain text.
  const bool asJson = LuaArgs::OptString(L, 3, "mode").value_or("") == "json";
  Require(bool(services_.listen), "framework.event.listen");
  auto fn = std::make_shared<platform::LuaFunction>(LuaDomain::Of(L)->Hold(L, 2));
  // The event service keeps the callback, so it holds the bindings weakly and cannot prolong their
  // life.
  std::weak_ptr<ModuleBindings> weak = weak_from_this();
  // The module gets this number and not the host's unlisten function, which stays in listeners_
  // under the same id.
  const int64_t id = nextListener_++;
  auto unlisten = services_.listen(key, [weak, fn, asJson](const std::optional<std::string>& payload) {
    auto self = weak.lock();
    // Covers an event that still arrives after Detach, while the tables keep this object alive.
    if (!self || self->detached_) return;
    auto domain = self->domain_.lock();
    if (!domain) return;
    domain->Call(*fn, [&](lua_State* S) {
      if (!payload) {
        lua_pushnil(S);
      } else if (asJson) {
        // Parsing runs with exceptions off: the cut-off text {"a":1 gives a discarded value and so
        // nil, the same as an event without a payload, while the text 5 gives the number 5.
        auto parsed = nlohmann::json::parse(*payload, nullptr, false);
        if (parsed.is_discarded()) lua_pushnil(S);
        else ModuleValueBridge::PushJson(S, parsed);
      } else {
        lua_pushlstring(S, payload->data(), payload->size());
      }
      return 1;
    });
  });
  listeners_[id] = std::move(unlisten);
  lua_pushinteger(L, id);
  return 1;
}

int ModuleBindings::Delay(lua_State* L) {
  const double seconds = LuaArgs::Number(L, 1, "seconds");
  LuaArgs::Function(L, 2, "callback");
  Require(bool(services_.delay), "framework.timer.delay");
  auto fn = std::make_shared<platform::LuaFunction>(LuaDomain::Of(L)->Hold(L, 2));
  std::weak_ptr<ModuleBindings> weak = weak_from_this();
  // The id is known only once delay has returned, after the callback was built. The callback
  // therefore shares this box and reads the id from it when it fires.
  auto id = std::make_shared<uint64_t>(0);
  *id = services_.delay(seconds, [weak, fn, id] {
    auto self = weak.lock();
    if (!self || self->detached_) return;
    // Removed before the call, so a module that cancels its own timer from inside the callback
    // changes nothing, and Detach does not cancel a timer that has fired.
    self->timers_.erase(*id);
    if (auto domain = self->domain_.lock()) domain->Call(*fn);
  });
  timers_[*id] = true;
  lua_pushinteger(L, static_cast<lua_Integer>(*id));
  return 1;
}

void ModuleBindings::InstallLogRedirections() {
  auto self = shared_from_this();
  // Log.Info / Log.Debug and the console logs carry the module's stack trace.
  auto traced = [self](lua_State* L, const char* separator) {
    self->Require(true, "framework.log");
    std::string message = LuaArgs::Joined(L, 1);
    if (auto domain = self->domain_.lock()) message += separator + domain->StackTrace();
    return message;
  };
  InstallTable("log", {
      {"debug", [traced](lua_State* L) { Log::Debug(traced(L, "\t\t\t\n")); return 0; }},
      {"info", [traced](lua_State* L) { Log::Info(traced(L, "\t\t\t\n")); return 0; }},
      {"warning", [self](lua_State* L) { self->Require(true, "framework.log"); Log::Warning(LuaArgs::Joined(L, 1)); return 0; }},
      {"error", [self](lua_State* L) { self->Require(true, "framework.log"); Log::Error(LuaArgs::Joined(L, 1)); return 0; }},
      {"console", [traced](lua_State* L) { engine::Console::Log(traced(L, "\n")); return 0; }},
      {"console_error", [traced](lua_State* L) { engine::Console::Error(traced(L, "\n")); return 0; }},
  });
  if (auto domain = domain_.lock()) {
    // print is a global and not a field of a framework table, so it is set apart from the log
    // table; it writes just as the "console" entry does.
    domain->SetGlobalFunction("print", [traced](lua_State* L) {
      engine::Console::Log(traced(L, "\n"));
      return 0;
    });
  }
}

}  // namespace framework
