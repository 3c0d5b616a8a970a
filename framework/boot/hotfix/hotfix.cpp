#include "framework/boot/hotfix/hotfix.h"

#include <filesystem>
#include <utility>

#include "engine/core/process_state.h"
#include "framework/boot/hotfix/dll_helper.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/boot/hotfix/il_helper.h"
#include "framework/boot/hotfix/il_static_method.h"
#include "framework/boot/hotfix/module_bindings.h"
#include "framework/boot/hotfix/native_static_method.h"
#include "framework/core/event/app_event.h"
#include "framework/core/event/event_keys.h"
#include "framework/core/frame_define.h"
#include "framework/core/log/log.h"
#include "framework/core/socket/receiver_transfer_center.h"
#include "framework/core/update/install_set.h"
#include "platform/io/writable_store.h"

namespace framework {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("Hotfix", 3, [] { Hotfix::ResetForTests(); });
}  // namespace

namespace {
constexpr const char* kEntryType = "ETHotfix.HotfixInit";
constexpr const char* kEntryMethod = "Start";
constexpr const char* kReceiverType = "ETHotfix.HotfixProtocolTransferCenter";
constexpr const char* kReceiverMethod = "Receiver";

std::unique_ptr<Hotfix>& Slot() {
  static std::unique_ptr<Hotfix> instance;
  return instance;
}
}  // namespace

// One run of EnterWithRollback.
struct Hotfix::Watch {
  ModuleServices services;
  std::function<void(const ModuleEnterReport&)> done;
  ModuleEnterReport report;
  std::string current;  // the stored file being entered
  bool isNew = false;   // the stored module, which may be rolled back
  bool setRestored = false;  // the previous installed set was put back once already
  bool entered = false;
  bool finished = false;
  std::function<void()> unlisten;
  uint64_t timer = 0;
  bool timerPending = false;
};

Hotfix& Hotfix::Instance() {
  if (!Slot()) Slot() = std::make_unique<Hotfix>();
  return *Slot();
}

void Hotfix::ResetForTests() { Slot().reset(); }

Hotfix::~Hotfix() {
  // The watch's listener and timer callbacks capture `this`, so they are ended before the object
  // goes.
  if (watch_) EndWatch(*watch_);
  Unload();
}

void Hotfix::Configure(HotfixConfig config) { config_ = std::move(config); }

void Hotfix::Unload() {
  FrameHook = {};
  LateFrameHook = {};
  QuitHook = {};
  PauseHook = {};
  if (bindings_) bindings_->Detach();
  bindings_.reset();
  start.reset();
  hotfixProtocolCenter.reset();
  if (ownsReceiveEntry_) ReceiverTransferCenter::hotfixProtocolCenter = nullptr;
  ownsReceiveEntry_ = false;
  ILAppDomain.reset();
  HotfixAssembly.reset();
  image_.clear();
}

Hotfix& Hotfix::LoadHotfixAssembly(const std::optional<std::string>& expectedSha256) {
  LoadFrom(DllHelper::kStoredName, expectedSha256, nullptr);
  return *this;
}

bool Hotfix::LoadFrom(std::string_view storedName, const std::optional<std::string>& expectedSha256,
                      std::string* reason) {
  Unload();
  Log::Info("开始启动hotfix程序.");
  auto fail = [&](std::string message) {
    Log::Error(message);
    if (reason) *reason = std::move(message);
    Unload();
    return false;
  };
  if (config_.dllType == DllType::Interpreted) {
    Log::Info("使用解释器模式启动hotfix程序");
    if (config_.store == nullptr) return fail("dll文件加载失败，无法进入游戏: no writable store is configured");
    auto domain = std::make_shared<platform::LuaDomain>(config_.settings.limits);
    domain->SetErrorSink([](std::string_view message) { Log::Error(message); });
    if (!DllHelper::LoadHotfixDllInterpreted(*domain, *config_.store, storedName, expectedSha256, config_.resLoadType,
                                             reason, &image_)) {
      Unload();
      return false;
    }
    ILAppDomain = domain;
    auto method = std::make_unique<ILStaticMethod>(domain, kEntryType, kEntryMethod, 0);
    if (!method->bound()) return fail("the module has no entry: " + method->why());
    start = std::move(method);
    return true;
  }
  Log::Debug("使用原生模式启动hotfix程序");
  HotfixAssembly = DllHelper::LoadHotfixDllNative(config_.hotfixBytes, config_.resLoadType, reason);
  if (!HotfixAssembly) return false;
  auto method = std::make_unique<NativeStaticMethod>(HotfixAssembly, kEntryType, kEntryMethod);
  if (!method->bound()) return fail("the module has no entry " + NativeModule::SymbolName(kEntryType, kEntryMethod));
  start = std::move(method);
  auto receiver = std::make_unique<NativeStaticMethod>(HotfixAssembly, kReceiverType, kReceiverMethod);
  if (receiver->bound()) {
    hotfixProtocolCenter = std::move(receiver);
    // The codec's receive entry: the module's ids reach it as (protocol number, reader), the
    // reader valid during the call only.
    auto entry = std::make_shared<NativeStaticMethod>(HotfixAssembly, kReceiverType, kReceiverMethod);
    ReceiverTransferCenter::hotfixProtocolCenter = [entry](std::int32_t protocol, IMessageReader& reader) {
      entry->Run(ObjectRef::Of(protocol), ObjectRef(std::shared_ptr<IMessageReader>(&reader, [](IMessageReader*) {})));
    };
    ownsReceiveEntry_ = true;
  }
  return true;
}

bool Hotfix::GotoHotfix(const ModuleServices& services) {
  if (!start) return false;
  if (ILAppDomain) {
    bindings_ = std::make_shared<ModuleBindings>(ILAppDomain, services, *this);
    ILHelper::InitInterpreter(ILAppDomain, *bindings_, [](const std::shared_ptr<platform::LuaDomain>& domain) {
      AppEvent::BroadCastEvent(FrameDefine::KEY_REGISTER_EVENT, ObjectRef(domain));
    });
  } else if (HotfixAssembly) {
    // A native module is announced too (the library as payload), so that the services it uses,
    // such as its socket, are made before its entry runs.
    AppEvent::BroadCastEvent(FrameDefine::KEY_REGISTER_EVENT, ObjectRef(HotfixAssembly));
  }
  return start->Run();
}

std::vector<std::string> Hotfix::GetHotfixTypes() const {
  return DllHelper::GetHotfixTypes(ILAppDomain.get(), HotfixAssembly.get());
}

void Hotfix::EnterWithRollback(const ModuleServices& services, std::optional<std::string> expectedSha256,
                               std::function<void(const ModuleEnterReport&)> done) {
  // The listener and timer of an earlier run are ended first, so they cannot act on the new one.
  if (watch_) EndWatch(*watch_);
  watch_ = std::make_shared<Watch>();
  watch_->services = services;
  watch_->done = std::move(done);
  // Native mode passes isNew as false: it reads no stored file, so there is none to set aside or
  // roll back.
  Attempt(watch_, DllHelper::kStoredName, expectedSha256, config_.dllType == DllType::Interpreted);
}

void Hotfix::Attempt(const std::shared_ptr<Watch>& watch, std::string_view storedName,
                     const std::optional<std::string>& expectedSha256, bool isNew) {
  watch->current = std::string(storedName);
  watch->isNew = isNew;
  watch->entered = false;
  // The callbacks hold the watch weakly: once EnterWithRollback has replaced it, a late call finds
  // nothing and does nothing.
  std::weak_ptr<Watch> weak = watch;
  // Listen before the entry runs: a module may report from inside it.
  if (watch->services.listen) {
    watch->unlisten = watch->services.listen(std::string(EventKeys::Event_UI_Already_EnterGame),
                                             [this, weak](const std::optional<std::string>&) {
                                               if (auto w = weak.lock()) OnEntered(w);
                                             });
  }
  std::string reason;
  if (!LoadFrom(storedName, expectedSha256, &reason)) return Fail(watch, reason);
  if (!GotoHotfix(watch->services)) return Fail(watch, "the module's entry failed (see the error above)");
  // The entry may have reported from inside GotoHotfix, in which case OnEntered has already run
  // and a timer would have nothing to watch.
  if (watch->entered || watch->finished) return;
  if (!watch->services.delay) {
    Log::Warning("no timer service: the module's first screen is not timed");
    return;
  }
  watch->timerPending = true;
  watch->timer = watch->services.delay(config_.settings.enterTimeoutSeconds, [this, weak] {
    if (auto w = weak.lock()) {
      // Cleared before OnTimeout, so that EndWatch does not cancel the timer that is just firing.
      w->timerPending = false;
      OnTimeout(w);
    }
  });
}

void Hotfix::OnEntered(const std::shared_ptr<Watch>& watch) {
  if (watch->entered || watch->finished) return;
  watch->entered = true;
  EndWatch(*watch);
  // Only the stored module is promoted. After a rollback `current` names the good copy, which
  // needs no rewriting, and in native mode image_ is empty.
  if (watch->current == DllHelper::kStoredName && config_.store && !image_.empty()) {
    std::string error;
    // image_ had its prefix removed on loading, so the block is put back to give the good copy the
    // same layout as the stored file. Faker returns a value whenever it is given bytes, hence the
    // plain dereference below.
    const auto stored = FakerTools::Instance().Faker(image_);
    if (!config_.store->Write(DllHelper::kGoodName, *stored, &error))
      Log::Error("the good module copy was not kept: " + error);
  }
  watch->report.entered = true;
  if (watch->done) watch->done(watch->report);
}

void Hotfix::OnTimeout(const std::shared_ptr<Watch>& watch) {
  if (watch->entered || watch->finished) return;
  const std::string reason = "the module did not report Event_UI_Already_EnterGame within " +
                             std::to_string(config_.settings.enterTimeoutSeconds) + " s (module.enterTimeoutSeconds)";
  const bool canRollBack =
      watch->isNew && config_.store && !SameAsGood() &&
      (config_.store->Exists(DllHelper::kGoodName) || (!watch->setRestored && InstallSet(*config_.store).HasPrevious()));
  if (!canRollBack) {
    // Nothing to go back to: the module keeps running and may still report.
    Log::Error(reason);
    return;
  }
  Fail(watch, reason);
}

void Hotfix::Fail(const std::shared_ptr<Watch>& watch, std::string reason) {
  EndWatch(*watch);
  const bool sameAsGood = SameAsGood();
  Unload();
  if (watch->isNew) {
    watch->report.refused = reason;
    platform::WritableStore* store = config_.store;
    if (store && !sameAsGood && !watch->setRestored && InstallSet(*store).HasPrevious()) {
      // The version before this one, whole: its module with its own database, list and record. The
      // failed module is copied aside, not moved, so that a kill before the switch back leaves the
      // new set whole (the next start fails it again and goes back).
      KeepAside(*store);
      InstallSet(*store).RefuseInUse();
      std::string error;
      watch->setRestored = true;
      if (InstallSet(*store).RestorePrevious(&error)) {
        Log::Error("新模块已搁置 (" + std::string(DllHelper::kBadName) + "): " + reason +
                   "; entering the previous installed version");
        watch->report.rolledBack = true;
        watch->finished = false;
        Attempt(watch, DllHelper::kStoredName, std::nullopt, true);
        return;
      }
      Log::Error("the previous installed version could not be put back: " + error);
    }
    if (store && store->Exists(DllHelper::kGoodName) && !sameAsGood) {
      SetAside(*store);
      Log::Error("新模块已搁置 (" + std::string(DllHelper::kBadName) + "): " + reason + "; entering the last good module");
      watch->report.rolledBack = true;
      watch->finished = false;
      Attempt(watch, DllHelper::kGoodName, std::nullopt, false);
      return;
    }
  }
  Log::Error("no module could be entered: " + reason);
  watch->finished = true;
  if (watch->done) watch->done(watch->report);
}

void Hotfix::EndWatch(Watch& watch) {
  if (watch.unlisten) {
    // Moved out before the call, so that a nested EndWatch finds the field empty and does not
    // unlisten twice.
    auto unlisten = std::move(watch.unlisten);
    watch.unlisten = {};
    unlisten();
  }
  if (watch.timerPending && watch.services.cancelDelay) watch.services.cancelDelay(watch.timer);
  watch.timerPending = false;
}

void Hotfix::KeepAside(platform::WritableStore& store) {
  const auto stored = store.ReadAll(DllHelper::kStoredName);
  std::string error;
  if (stored && !store.Write(DllHelper::kBadName, *stored, &error))
    Log::Error("the failed module could not be set aside: " + error);
}

void Hotfix::SetAside(platform::WritableStore& store) {
  if (!store.Exists(DllHelper::kStoredName)) return;
  std::error_code ec;
  std::filesystem::rename(store.FullPath(DllHelper::kStoredName), store.FullPath(DllHelper::kBadName), ec);
  if (ec) Log::Error("the failed module could not be set aside: " + ec.message());
}

// Compares the whole files, prefix included. A missing file counts as different, so when the
// stored module is absent and a good copy exists, Fail still rolls back.
bool Hotfix::SameAsGood() const {
  if (!config_.store) return false;
  const auto good = config_.store->ReadAll(DllHelper::kGoodName);
  const auto stored = config_.store->ReadAll(DllHelper::kStoredName);
  return good && stored && *good == *stored;
}

}  // namespace framework
