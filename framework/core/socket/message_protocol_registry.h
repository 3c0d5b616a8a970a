#pragma once
// MessageProtocolRegistry: parser factories by class name ("ETModel.S2C.Protocol_Parse_1201"). The
// framework's own factories are looked up first, then those the loaded module registered. Main
// thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/socket/i_message_protocol.h"

namespace framework {

class MessageProtocolRegistry {
 public:
  using Factory = std::function<std::shared_ptr<IMessageProtocol>()>;

  static MessageProtocolRegistry& Instance();

  // An empty factory is ignored; a second registration of a name replaces the first.
  void RegisterFramework(std::string className, Factory factory);
  void RegisterModule(std::string className, Factory factory);
  void RemoveModule(std::string_view className);
  // Forgets every module factory (the module was unloaded).
  void ClearModule();
  // A new parser, or none when no factory has the name or the factory made none.
  std::shared_ptr<IMessageProtocol> Create(std::string_view className) const;
  // Both layers emptied (tests).
  void Reset();
  // Moves at every change of a factory: parsers made before a change may belong to a module that
  // is gone.
  std::uint64_t generation() const { return generation_; }

 private:
  std::map<std::string, Factory, std::less<>> framework_;
  std::map<std::string, Factory, std::less<>> module_;
  std::uint64_t generation_ = 0;
};

}  // namespace framework
