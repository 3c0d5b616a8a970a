#include "framework/core/socket/message_protocol_registry.h"

#include "engine/core/process_state.h"

namespace framework {

namespace {
// Factories come from the modules a start loads; none outlives the start that made them.
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("MessageProtocolRegistry", 2, [] { MessageProtocolRegistry::Instance().Reset(); });
}  // namespace

MessageProtocolRegistry& MessageProtocolRegistry::Instance() {
  static MessageProtocolRegistry registry;
  return registry;
}

void MessageProtocolRegistry::RegisterFramework(std::string className, Factory factory) {
  if (!factory) return;
  framework_[std::move(className)] = std::move(factory);
  ++generation_;
}

void MessageProtocolRegistry::RegisterModule(std::string className, Factory factory) {
  if (!factory) return;
  module_[std::move(className)] = std::move(factory);
  ++generation_;
}

void MessageProtocolRegistry::RemoveModule(std::string_view className) {
  if (auto it = module_.find(className); it != module_.end()) {
    module_.erase(it);
    ++generation_;
  }
}

void MessageProtocolRegistry::ClearModule() {
  module_.clear();
  ++generation_;
}

std::shared_ptr<IMessageProtocol> MessageProtocolRegistry::Create(std::string_view className) const {
  for (const auto* layer : {&framework_, &module_}) {
    // The first layer that has the name decides: if its factory gives null, the module layer is
    // not tried.
    if (auto it = layer->find(className); it != layer->end()) return it->second();
  }
  return nullptr;
}

void MessageProtocolRegistry::Reset() {
  framework_.clear();
  module_.clear();
  ++generation_;
}

}  // namespace framework
