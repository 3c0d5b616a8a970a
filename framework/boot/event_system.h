#pragma once
// The framework's type registry and per-frame driver of component systems. Add() scans a code
// module: one object of each marked class; systems join the per-frame and late passes, event
// handlers are kept by name. A class marked as an event handler that is not an IEvent is reported
// (Error "{type} 没有继承IEvent") and left out. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/boot/code_module.h"
#include "framework/boot/code_type.h"
#include "framework/boot/i_event.h"
#include "framework/boot/i_late_update_system.h"
#include "framework/boot/i_update_system.h"

namespace framework {

// Which code module a registration is: the framework's (0) or the game's (1).
enum class DLLType { Model = 0, Hotfix = 1 };

class EventSystem {
 public:
  // Registers the module's marked classes under `kind`. A kind registered again replaces its
  // objects.
  void Add(DLLType kind, std::string_view moduleName);

  void Update();
  void LateUpdate();

  // The event handler of that class name, or null.
  IEvent* GetEvent(std::string_view typeName) const;
  size_t systemCount() const;
  size_t eventCount() const { return events_.size(); }
  // The module names registered, by kind.
  const std::map<DLLType, std::string>& modules() const { return modules_; }

 private:
  struct Registered {
    std::shared_ptr<ICodeType> object;
    IUpdateSystem* update = nullptr;
    ILateUpdateSystem* late = nullptr;
  };
  void Fill(std::vector<Registered>& systems, std::string_view moduleName);
  void Relist();

  std::map<DLLType, std::string> modules_;
  std::map<DLLType, std::vector<Registered>> systems_;
  // The systems' hooks in the order of systems_ (by kind, then registration), made again by every
  // Add, so that a frame walks one short list.
  std::vector<IUpdateSystem*> updates_;
  std::vector<ILateUpdateSystem*> lateUpdates_;
  std::map<std::string, std::shared_ptr<ICodeType>, std::less<>> events_;
  std::map<std::string, IEvent*, std::less<>> eventHandlers_;
};

}  // namespace framework
