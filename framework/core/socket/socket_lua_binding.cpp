/*
 * Exposes a socket to a Lua module as a table of host functions and routes incoming messages and
 * channel events back to Lua functions. Both directions share one State, which the closures hold
 * weakly: calls from Lua go through Alive and fail once the binding is gone, while calls into Lua
 * then return silently. Incoming messages pass through CallWithReader, which sets State::reading
 * for the call, and the functions made by PushReader reach the message through that field alone.
 */
#include "framework/core/socket/socket_lua_binding.h"

#include <lua.hpp>

#include <limits>
#include <string>
#include <vector>

#include "framework/core/socket/i_message_protocol.h"
#include "framework/core/socket/receiver_transfer_center.h"
#include "platform/script/lua_args.h"
#include "platform/script/lua_function.h"
#include "platform/script/lua_host_error.h"

namespace framework {

struct SocketLuaBinding::State {
  // The domain, socket and registry are held by reference and must outlive the binding, whose
  // destructor still calls the last two.
  platform::LuaDomain& domain;
  ISocketMessage& socket;
  MessageProtocolRegistry& registry;
  std::vector<std::string> parsers;  // class names registered for the module
  // Keeps the functions given by the module for as long as the State lives, including a receiver
  // that was replaced.
  std::vector<std::shared_ptr<platform::LuaFunction>> held;
  // Set by SetReceiver, so that the destructor leaves the static entry alone when this binding
  // never installed one.
  bool ownsReceiver = false;
  std::vector<ISocketMessage::Token> connected, disconnected, errors;
  IMessageReader* reading = nullptr;  // the reader of the call running now

  State(platform::LuaDomain& d, ISocketMessage& s, MessageProtocolRegistry& r) : domain(d), socket(s), registry(r) {}
};

namespace {

using State = SocketLuaBinding::State;
using Weak = std::weak_ptr<State>;

// For calls coming from Lua. The returned pointer keeps the State alive until the call ends, even
// if the binding is destroyed meanwhile.
std::shared_ptr<State> Alive(const Weak& weak) {
  auto state = weak.lock();
  if (!state) throw platform::LuaHostError("framework.socket is no longer available");
  return state;
}

// Refuses an integer that T cannot hold instead of letting the cast wrap it: for std::uint8_t, 255
// passes and 256 throws "byte out of range: 256".
template <class T>
T Ranged(lua_State* L, int index, const char* what) {
  const long long v = platform::LuaArgs::Integer(L, index, what);
  if (v < static_cast<long long>(std::numeric_limits<T>::min()) || v > static_cast<long long>(std::numeric_limits<T>::max()))
    throw platform::LuaHostError(std::string(what) + " out of range: " + std::to_string(v));
  return static_cast<T>(v);
}

// Checks that the argument is a function, then holds it through the domain so that it can be
// called after this Lua call has returned. The State and the caller share ownership.
std::shared_ptr<platform::LuaFunction> HoldFunction(State& state, lua_State* L, int index, const char* what) {
  platform::LuaArgs::Function(L, index, what);
  auto fn = std::make_shared<platform::LuaFunction>(state.domain.Hold(L, index));
  state.held.push_back(fn);
  return fn;
}

// Reads one field of the message being read, turning a read past its end into a module error.
template <class Read>
int ReaderField(const Weak& weak, lua_State* L, Read read) {
  auto state = Alive(weak);
  if (!state->reading) throw platform::LuaHostError("the reader is used outside the call it was given to");
  try {
    read(L, *state->reading);
  } catch (const MessageReadError& error) {
    throw platform::LuaHostError(error.what());
  }
  return 1;
}

// Leaves a new reader table on top of the Lua stack. Its functions capture the weak State and the
// read to perform, not the reader itself, so no pointer to a finished message stays behind in Lua.
void PushReader(const Weak& weak, lua_State* L) {
  lua_newtable(L);
  auto field = [&](const char* name, auto read) {
    platform::LuaDomain::PushHostFunction(L, [weak, read](lua_State* L2) { return ReaderField(weak, L2, read); });
    lua_setfield(L, -2, name);
  };
  field("ReadByte", [](lua_State* L2, IMessageReader& r) { lua_pushinteger(L2, r.ReadByte()); });
  field("ReadShort", [](lua_State* L2, IMessageReader& r) { lua_pushinteger(L2, r.ReadShort()); });
  field("ReadUShort", [](lua_State* L2, IMessageReader& r) { lua_pushinteger(L2, r.ReadUShort()); });
  field("ReadInt", [](lua_State* L2, IMessageReader& r) { lua_pushinteger(L2, r.ReadInt()); });
  field("ReadLong", [](lua_State* L2, IMessageReader& r) { lua_pushinteger(L2, r.ReadLong()); });
  field("ReadFloat", [](lua_State* L2, IMessageReader& r) { lua_pushnumber(L2, r.ReadFloat()); });
  field("ReadString", [](lua_State* L2, IMessageReader& r) {
    const std::string s = r.ReadString();
    // Pushed with its length, so zero bytes inside the text survive.
    lua_pushlstring(L2, s.data(), s.size());
  });
  field("ReadBool", [](lua_State* L2, IMessageReader& r) { lua_pushboolean(L2, r.ReadBool()); });
}

// Calls a module function with (protocol?, reader) while `reader` is the message being read.
void CallWithReader(const Weak& weak, const platform::LuaFunction& fn, std::optional<std::int32_t> protocol,
                    IMessageReader& reader) {
  auto state = weak.lock();
  if (!state) return;
  // Saved and put back afterwards, so that a nested call leaves the outer message readable for the
  // handler that was interrupted.
  IMessageReader* outer = state->reading;
  state->reading = &reader;
  state->domain.Call(fn, [&](lua_State* L) {
    int n = 0;
    if (protocol) {
      lua_pushinteger(L, *protocol);
      ++n;
    }
    PushReader(weak, L);
    return n + 1;
  });
  state->reading = outer;
}

// Lets a Lua function serve as a registry parser. It can outlive the binding, for example in the
// cache of ReceiverTransferCenter; Parse then does nothing.
class LuaParser final : public IMessageProtocol {
 public:
  LuaParser(Weak state, std::shared_ptr<platform::LuaFunction> fn) : state_(std::move(state)), fn_(std::move(fn)) {}
  void Parse(IMessageReader& reader) override { CallWithReader(state_, *fn_, std::nullopt, reader); }

 private:
  Weak state_;
  std::shared_ptr<platform::LuaFunction> fn_;
};

// Runs an event handler without arguments, or with one string when text is given. Only the pointer
// is captured, so the string must live until the call returns.
void CallPlain(const Weak& weak, const platform::LuaFunction& fn, const std::string* text = nullptr) {
  auto state = weak.lock();
  if (!state) return;
  state->domain.Call(fn, [text](lua_State* L) {
    if (!text) return 0;
    lua_pushlstring(L, text->data(), text->size());
    return 1;
  });
}

}  // namespace

SocketLuaBinding::SocketLuaBinding(platform::LuaDomain& domain, ISocketMessage& socket,
                                   MessageProtocolRegistry& registry)
    : state_(std::make_shared<State>(domain, socket, registry)) {}

SocketLuaBinding::~SocketLuaBinding() {
  for (const auto& name : state_->parsers) state_->registry.RemoveModule(name);
  if (state_->ownsReceiver) ReceiverTransferCenter::hotfixProtocolCenter = nullptr;
  for (auto token : state_->connected) state_->socket.RemoveOnConnected(token);
  for (auto token : state_->disconnected) state_->socket.RemoveOnDisconnect(token);
  for (auto token : state_->errors) state_->socket.RemoveOnError(token);
}

bool SocketLuaBinding::Install() {
  const Weak weak = state_;
  return state_->domain.AddBinding("socket", [weak](lua_State* L) {
    lua_newtable(L);
    auto fn = [&](const char* name, platform::LuaDomain::HostFunction f) {
      platform::LuaDomain::PushHostFunction(L, std::move(f));
      lua_setfield(L, -2, name);
    };
    using platform::LuaArgs;
    fn("Connect", [weak](lua_State* L) {
      auto s = Alive(weak);
      const std::string kind = LuaArgs::String(L, 1, "kind");
      // The match is case-sensitive. The port is also checked before Connect runs, so a bad
      // argument leaves the connection as it was.
      if (kind != "tcp" && kind != "kcp") throw platform::LuaHostError("kind must be \"tcp\" or \"kcp\"");
      const std::string ip = LuaArgs::String(L, 2, "ip");
      s->socket.Connect(kind == "tcp" ? NetworkType::tcp : NetworkType::kcp, ip, Ranged<std::uint16_t>(L, 3, "port"));
      return 0;
    });
    fn("DisConntect", [weak](lua_State*) {
      Alive(weak)->socket.DisConntect();
      return 0;
    });
    fn("IsConnected", [weak](lua_State* L) {
      const auto& channel = Alive(weak)->socket.GetConnectChannel();
      // Having no channel counts as not connected.
      lua_pushboolean(L, channel && channel->IsConnected());
      return 1;
    });
    // Call order from Lua: WriteBegin, one Add function for each field in wire order, then
    // SendMessage.
    fn("WriteBegin", [weak](lua_State* L) {
      Alive(weak)->socket.WriteBegin(Ranged<std::int32_t>(L, 1, "id"));
      return 0;
    });
    fn("AddByte", [weak](lua_State* L) {
      Alive(weak)->socket.AddByte(Ranged<std::uint8_t>(L, 1, "byte"));
      return 0;
    });
    fn("AddShort", [weak](lua_State* L) {
      Alive(weak)->socket.AddShort(Ranged<std::int16_t>(L, 1, "short"));
      return 0;
    });
    fn("AddUShort", [weak](lua_State* L) {
      Alive(weak)->socket.AddUShort(Ranged<std::uint16_t>(L, 1, "ushort"));
      return 0;
    });
    fn("AddInt", [weak](lua_State* L) {
      Alive(weak)->socket.AddInt(Ranged<std::int32_t>(L, 1, "int"));
      return 0;
    });
    fn("AddLong", [weak](lua_State* L) {
      Alive(weak)->socket.AddLong(LuaArgs::Integer(L, 1, "long"));
      return 0;
    });
    fn("AddFloat", [weak](lua_State* L) {
      // Lua numbers are doubles, so the cast loses digits: 0.1 arrives as a slightly different
      // value.
      Alive(weak)->socket.AddFloat(static_cast<float>(LuaArgs::Number(L, 1, "float")));
      return 0;
    });
    fn("AddBool", [weak](lua_State* L) {
      Alive(weak)->socket.AddBool(LuaArgs::Truthy(L, 1));
      return 0;
    });
    fn("AddStr", [weak](lua_State* L) {
      // The local keeps the result alive while AddStr uses the view. A missing text goes on as
      // nullopt, distinct from an empty string.
      const auto text = LuaArgs::OptString(L, 1, "text");
      Alive(weak)->socket.AddStr(text ? std::optional<std::string_view>(*text) : std::nullopt);
      return 0;
    });
    fn("SendMessage", [weak](lua_State*) {
      Alive(weak)->socket.SendMessage();
      return 0;
    });
    fn("SetHotFix", [weak](lua_State* L) {
      auto s = Alive(weak);
      if (!lua_istable(L, 1)) throw platform::LuaHostError("SetHotFix takes a list of ids");
      std::vector<std::int32_t> ids;
      const auto n = static_cast<long long>(lua_rawlen(L, 1));
      for (long long i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        // lua_tointegerx sets this to 0 for a value with no integer form, such as 1.5 or a nil
        // hole; 12.0 and the string "12" are accepted as 12.
        int isInteger = 0;
        const long long id = lua_tointegerx(L, -1, &isInteger);
        lua_pop(L, 1);
        if (!isInteger || id < INT32_MIN || id > INT32_MAX) throw platform::LuaHostError("ids must be 32-bit integers");
        ids.push_back(static_cast<std::int32_t>(id));
      }
      // Reached only after the whole list has passed, so one bad id leaves the earlier list in
      // force.
      s->socket.SetHotFix(ids);
      return 0;
    });
    fn("SetReceiver", [weak](lua_State* L) {
      auto s = Alive(weak);
      auto receiver = HoldFunction(*s, L, 1, "receiver");
      // The entry is static, so it serves every ReceiverTransferCenter, and a later SetReceiver
      // replaces it.
      ReceiverTransferCenter::hotfixProtocolCenter = [weak, receiver](std::int32_t protocol, IMessageReader& reader) {
        CallWithReader(weak, *receiver, protocol, reader);
      };
      s->ownsReceiver = true;
      return 0;
    });
    fn("RegisterParser", [weak](lua_State* L) {
      auto s = Alive(weak);
      const auto protocol = Ranged<std::int32_t>(L, 1, "protocol");
      auto parse = HoldFunction(*s, L, 2, "parser");
      // Must equal the name that ReceiverTransferCenter::GetMessageProtocol builds, or the parser
      // is not found: protocol 1001 gives ETModel.S2C.Protocol_Parse_1001.
      std::string name = "ETModel.S2C.Protocol_Parse_" + std::to_string(protocol);
      s->registry.RegisterModule(name, [weak, parse] { return std::make_shared<LuaParser>(weak, parse); });
      s->parsers.push_back(std::move(name));
      return 0;
    });
    fn("OnConnected", [weak](lua_State* L) {
      auto s = Alive(weak);
      auto f = HoldFunction(*s, L, 1, "handler");
      s->connected.push_back(s->socket.AddOnConnected([weak, f](const platform::NetChannelPtr&) { CallPlain(weak, *f); }));
      return 0;
    });
    fn("OnDisconnect", [weak](lua_State* L) {
      auto s = Alive(weak);
      auto f = HoldFunction(*s, L, 1, "handler");
      s->disconnected.push_back(
          s->socket.AddOnDisconnect([weak, f](const platform::NetChannelPtr&) { CallPlain(weak, *f); }));
      return 0;
    });
    fn("OnError", [weak](lua_State* L) {
      auto s = Alive(weak);
      auto f = HoldFunction(*s, L, 1, "handler");
      s->errors.push_back(s->socket.AddOnError([weak, f](const platform::NetChannelPtr&, const platform::NetError& e) {
        // A named local, because CallPlain takes a pointer to the text and needs it until the
        // handler returns.
        const std::string text = e.ToString();
        CallPlain(weak, *f, &text);
      }));
      return 0;
    });
  });
}

}  // namespace framework
