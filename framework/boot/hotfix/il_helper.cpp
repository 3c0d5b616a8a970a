#include "framework/boot/hotfix/il_helper.h"

#include "framework/boot/hotfix/module_bindings.h"
#include "framework/core/log/log.h"

namespace framework {

std::vector<ILHelper::Adapter>& ILHelper::Adapters() {
  static std::vector<Adapter> adapters;
  return adapters;
}

void ILHelper::AddAdapter(Adapter adapter) { Adapters().push_back(std::move(adapter)); }
void ILHelper::ClearAdaptersForTests() { Adapters().clear(); }

void ILHelper::InitInterpreter(const std::shared_ptr<platform::LuaDomain>& domain, ModuleBindings& bindings,
                               const std::function<void(const std::shared_ptr<platform::LuaDomain>&)>& registered) {
  // 1. The callback shapes, then the caller's registration.
  bindings.InstallServices();
  if (registered) registered(domain);
  // 2. The call redirections.
  bindings.InstallLogRedirections();
  // 3. The adapters.
  std::string text;
  for (const auto& adapter : Adapters()) {
    // An adapter whose AddBinding answers false is left out of the logged list; the others are
    // still installed.
    if (domain->AddBinding(adapter.typeName, adapter.pushTable)) text += "adapter type = " + adapter.typeName + "\n";
  }
  Log::Info("IL所需适配器注册完成\n" + text);
  // 4. The JSON bridge.
  bindings.EnableJsonBridge();
}

}  // namespace framework
