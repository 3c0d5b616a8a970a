/*
 * Turns a module's declared classes into live objects and drives the systems among them. Add has
 * Fill create the objects and sort them into systems and named event handlers, then Relist
 * rebuilds the flat lists that Update and LateUpdate walk. The hook and handler pointers are
 * borrowed; the shared_ptrs in systems_ and events_ own the objects.
 */
#include "framework/boot/event_system.h"

#include "framework/boot/boot_format.h"
#include "framework/core/log/log.h"

namespace framework {

void EventSystem::Add(DLLType kind, std::string_view moduleName) {
  modules_[kind] = std::string(moduleName);
  auto& systems = systems_[kind];
  systems.clear();
  // The hook lists point into systems_, whose objects of this kind are gone now: they are made
  // again however the registration ends.
  try {
    Fill(systems, moduleName);
  } catch (...) {
    Relist();
    throw;
  }
  Relist();
}

void EventSystem::Fill(std::vector<Registered>& systems, std::string_view moduleName) {
  for (const CodeTypeEntry& entry : CodeModule::TypesOf(moduleName)) {
    if (!entry.create) continue;
    std::shared_ptr<ICodeType> object = entry.create();
    if (!object) continue;
    if (entry.mark == CodeTypeMark::EventHandler) {
      auto* handler = dynamic_cast<IEvent*>(object.get());
      if (!handler) {
        Log::Error(BootFormat("{0} 没有继承IEvent", {entry.name}));
        continue;
      }
      // Owner and raw pointer are stored under one name, so a later handler of that name replaces
      // both.
      events_[entry.name] = object;
      eventHandlers_[entry.name] = handler;
      continue;
    }
    // A class with neither interface gets two null hooks: it is kept and counted by systemCount,
    // but no pass calls it.
    Registered r{object, dynamic_cast<IUpdateSystem*>(object.get()), dynamic_cast<ILateUpdateSystem*>(object.get())};
    systems.push_back(std::move(r));
  }
}

void EventSystem::Relist() {
  updates_.clear();
  lateUpdates_.clear();
  // The map is ordered by enum value, so Model (0) hooks run before Hotfix (1) hooks even when
  // Hotfix was added first.
  for (const auto& [k, registered] : systems_)
    for (const auto& s : registered) {
      if (s.update) updates_.push_back(s.update);
      if (s.late) lateUpdates_.push_back(s.late);
    }
}

void EventSystem::Update() {
  for (size_t i = 0; i < updates_.size(); ++i) updates_[i]->Update();
}

void EventSystem::LateUpdate() {
  for (size_t i = 0; i < lateUpdates_.size(); ++i) lateUpdates_[i]->LateUpdate();
}

IEvent* EventSystem::GetEvent(std::string_view typeName) const {
  auto it = eventHandlers_.find(typeName);
  return it == eventHandlers_.end() ? nullptr : it->second;
}

size_t EventSystem::systemCount() const {
  size_t n = 0;
  for (const auto& [kind, systems] : systems_) n += systems.size();
  return n;
}

}  // namespace framework
