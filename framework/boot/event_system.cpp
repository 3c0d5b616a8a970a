#include "framework/boot/event_system.h"

#include "framework/boot/boot_format.h"
#include "framework/core/log.h"

namespace framework {

void EventSystem::Add(DLLType kind, std::string_view moduleName) {
  modules_[kind] = std::string(moduleName);
  auto& systems = systems_[kind];
  systems.clear();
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
      events_[entry.name] = object;
      eventHandlers_[entry.name] = handler;
      continue;
    }
    Registered r{object, dynamic_cast<IUpdateSystem*>(object.get()), dynamic_cast<ILateUpdateSystem*>(object.get())};
    systems.push_back(std::move(r));
  }
}

void EventSystem::Update() {
  for (auto& [kind, systems] : systems_)
    for (auto& s : systems)
      if (s.update) s.update->Update();
}

void EventSystem::LateUpdate() {
  for (auto& [kind, systems] : systems_)
    for (auto& s : systems)
      if (s.late) s.late->LateUpdate();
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
