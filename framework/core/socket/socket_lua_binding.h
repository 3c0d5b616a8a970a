#pragma once
// SocketLuaBinding: framework.socket for a Lua logic module, over one socket. The table offers
//   Connect(kind "tcp" | "kcp", ip, port), DisConntect(), IsConnected()
//   WriteBegin(id), AddByte(v), AddShort(v), AddUShort(v), AddInt(v), AddLong(v), AddFloat(v),
//   AddBool(v), AddStr(text | nil), SendMessage()
//   SetHotFix({ids}), SetReceiver(fn(protocol, reader)) — the module's receive entry for those ids
//   RegisterParser(protocol, fn(reader)) — the parser "ETModel.S2C.Protocol_Parse_{protocol}"
//   OnConnected(fn()), OnDisconnect(fn()), OnError(fn(text))
// A reader offers ReadByte, ReadShort, ReadUShort, ReadInt, ReadLong, ReadFloat, ReadString and
// ReadBool, valid only during the call it was given to; a read past the end of the message fails
// that call (the message is dropped). A number outside its field's range fails the call that
// passed it. Destroying the binding removes the parsers, the receive entry and the subscriptions
// it installed; the functions left in the module then fail when called. Main thread only.

#include <cstdint>
#include <memory>

#include "framework/core/socket/i_socket_message.h"
#include "framework/core/socket/message_protocol_registry.h"
#include "platform/script/lua_domain.h"

namespace framework {

class SocketLuaBinding {
 public:
  SocketLuaBinding(platform::LuaDomain& domain, ISocketMessage& socket,
                   MessageProtocolRegistry& registry = MessageProtocolRegistry::Instance());
  ~SocketLuaBinding();
  SocketLuaBinding(const SocketLuaBinding&) = delete;
  SocketLuaBinding& operator=(const SocketLuaBinding&) = delete;

  // Installs framework.socket; false when the domain refused it.
  bool Install();

  // What the module's functions reach; they hold it weakly, so they fail once the binding is gone.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace framework
