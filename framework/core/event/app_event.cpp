/*
 * Turns string-keyed calls into lookups in the one dispatcher store and forwards the work to the
 * item or channel found. Registering calls create what is absent; broadcasting, triggering and the
 * Get calls create nothing and fall back on two shared placeholders, so their results can be
 * dereferenced without a null test. The placeholders are state common to all callers, and Reset
 * replaces them together with the store.
 */
#include "framework/core/event/app_event.h"

#include <span>
#include <string>

#include "engine/core/process_state.h"
#include "framework/core/event/event_system_dispatcher_center.h"

namespace framework {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("AppEvent", 2, [] { AppEvent::Reset(); });
}  // namespace

namespace {

// Each pair of handles shares one object, so a name written through item is seen through
// itemHandle. The interface handles are copied from the first two members and must stay declared
// after them.
struct Placeholders {
  std::shared_ptr<EventSystemItemEmpty> item = std::make_shared<EventSystemItemEmpty>("Empty Event");
  std::shared_ptr<EventChannelEmpty> channel = std::make_shared<EventChannelEmpty>("Empty Channel");
  // The same objects as interface handles, so that answers by reference need no conversion.
  std::shared_ptr<IEventSystemItem> itemHandle = item;
  std::shared_ptr<IEventSystemChannel> channelHandle = channel;
};

// A null handle with static lifetime, so that a function answering by reference can answer none
// without referring to a temporary.
const std::shared_ptr<IEventSystemItem> kNoItem;

Placeholders& ThePlaceholders() {
  static Placeholders placeholders;
  return placeholders;
}

EventSystemDispatcherCenter& Store() { return EventSystemDispatcherCenter::Instnace(); }

ChannelNames NamesOf(const std::initializer_list<std::string_view>& names) {
  return std::span<const std::string_view>(names.begin(), names.size());
}

// There is one placeholder for all misses, and each miss overwrites its name: after a miss on "A"
// and then on "B", a handle kept from the first one carries "B".
const std::shared_ptr<IEventSystemItem>& MissingEvent(std::string_view eventName) {
  auto& placeholders = ThePlaceholders();
  placeholders.item->TargetEventItemName.assign(eventName);
  return placeholders.itemHandle;
}

const std::shared_ptr<IEventSystemChannel>& MissingChannel(std::string_view channelName) {
  auto& placeholders = ThePlaceholders();
  placeholders.channel->TargetChannelName.assign(channelName);
  return placeholders.channelHandle;
}

// Gets the channel without the "already exists" log of AddEventChannel.
std::shared_ptr<IEventSystemChannel> GetOrAddChannel(std::string_view channelName) {
  if (const auto* found = Store().FindEventChannel(channelName)) return *found;
  return Store().AddEventChannel(channelName);
}

}  // namespace

std::shared_ptr<EventItemHandler> AppEvent::OnEvent(std::string_view eventName, EventAction action,
                                                    std::initializer_list<std::string_view> channelNames) {
  // Tested before the store is touched, so a none action leaves no empty item behind.
  if (!action) return nullptr;
  auto item = Store().AddEventItem(eventName, NamesOf(channelNames));
  if (!item) return nullptr;
  return item->Register(std::move(action));
}

std::shared_ptr<IEventSystemItem> AppEvent::ListenerEvent(std::string_view eventName, EventFunc func,
                                                          std::initializer_list<std::string_view> channelNames) {
  if (!func) return nullptr;
  auto item = Store().AddEventItem(eventName, NamesOf(channelNames));
  if (item) item->Listener(std::move(func));
  return item;
}

std::shared_ptr<IEventSystemItem> AppEvent::AddEvent(std::string_view eventName, std::string_view channelName) {
  // An existing item is answered before channelName is looked at, so the tag counts only for the
  // call that creates the item.
  if (const auto* found = Store().FindEventItem(eventName)) return *found;
  const std::string_view names[] = {channelName.empty() ? EventSystemDispatcherCenter::DEFAULT_CHNANEL
                                                        : channelName};
  return Store().AddEventItem(eventName, ChannelNames(names));
}

std::shared_ptr<IEventSystemChannel> AppEvent::OnChannel(std::string_view channelName, ChannelAction action) {
  if (!action) return nullptr;
  auto channel = GetOrAddChannel(channelName);
  if (channel) channel->Register(std::move(action));
  return channel;
}

std::shared_ptr<IEventSystemChannel> AppEvent::ListenerChannel(std::string_view channelName, EventFunc func) {
  auto channel = GetOrAddChannel(channelName);
  if (channel) channel->Listener(std::move(func));
  return channel;
}

const std::shared_ptr<IEventSystemItem>& AppEvent::BroadCastUnstored(std::string_view eventName,
                                                                     const ObjectRef& payload) {
  if (eventName.empty()) return kNoItem;
  const auto& placeholder = MissingEvent(eventName);
  placeholder->BroadCast(payload);
  return placeholder;
}

ObjectRef AppEvent::TriggerEvent(std::string_view eventName, const ObjectRef& payload) {
  if (!payload || eventName.empty()) return nullptr;
  // GetEvent answers a copy of the handle, which lives until the end of this statement. The item
  // therefore outlives its own callback even if that callback removes the event.
  return GetEvent(eventName)->Trigger(payload);
}

std::shared_ptr<IEventSystemChannel> AppEvent::BroadCastChannelEvents(std::string_view channelName,
                                                                      const ObjectRef& payload) {
  if (channelName.empty()) return nullptr;
  // Held by value for the same reason: an action may remove the channel while its items are being
  // broadcast.
  auto channel = GetEventChannel(channelName);
  channel->BroadCastEventItems(payload);
  return channel;
}

std::optional<std::vector<ObjectRef>> AppEvent::TriggerChannelEvents(std::string_view channelName,
                                                                     const ObjectRef& payload) {
  if (channelName.empty()) return std::nullopt;
  // An unregistered name also gives nullopt, from the placeholder, which logs an error first; an
  // empty name gives it silently.
  return GetEventChannel(channelName)->TriggerEventItems(payload);
}

std::shared_ptr<IEventSystemItem> AppEvent::GetEvent(std::string_view eventName) {
  const auto* found = Store().FindEventItem(eventName);
  return found ? *found : MissingEvent(eventName);
}

std::shared_ptr<IEventSystemChannel> AppEvent::GetEventChannel(std::string_view channelName) {
  const auto* found = Store().FindEventChannel(channelName);
  return found ? *found : MissingChannel(channelName);
}

void AppEvent::UnRegisterEvent(std::string_view eventName, const EventAction& action) {
  if (!action) return;
  // Asks the store directly instead of calling GetEvent, which on a miss would overwrite the name
  // the placeholder remembers.
  if (const auto* found = Store().FindEventItem(eventName)) (*found)->UnRegister(action);
}

void AppEvent::RemoveEvent(std::string_view eventName) { Store().RemoveEventItem(eventName); }

void AppEvent::RemoveEvent(const std::shared_ptr<IEventSystemItem>& item) {
  // Removal goes by name, not by object: if the name was removed and added again since, an old
  // handle removes the newer item.
  if (item) Store().RemoveEventItem(item->EventName());
}

void AppEvent::RemoveChannel(std::string_view channelName) { Store().RemoveEventChannel(channelName); }

void AppEvent::RemoveChannel(const std::shared_ptr<IEventSystemChannel>& channel) {
  if (channel) Store().RemoveEventChannel(channel->ChannelName());
}

const std::shared_ptr<EventSystemItemEmpty>& AppEvent::EmptyEvent() { return ThePlaceholders().item; }

const std::shared_ptr<EventChannelEmpty>& AppEvent::EmptyChannel() { return ThePlaceholders().channel; }

void AppEvent::Reset() {
  EventSystemDispatcherCenter::ResetInstance();
  // Assigns into the same static object, so references from EmptyEvent and EmptyChannel stay bound
  // and now show the new placeholders, while copied handles keep the old ones alive.
  ThePlaceholders() = Placeholders();
}

}  // namespace framework
