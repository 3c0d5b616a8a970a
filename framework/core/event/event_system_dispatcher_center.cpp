/*
 * Stores event items and channels by name and links them through the items' tags. A map serves
 * lookups and a separate list keeps creation order, so an add or removal has to change both. While
 * a broadcast runs, removed items, dropped actions and a replaced store are parked, and
 * EndBroadcastParked releases them when the outermost BroadcastScope closes. Lookups hand out
 * pointers into the map, and removals_ tells a running broadcast that its pointer may have gone
 * stale.
 */
#include "framework/core/event/event_system_dispatcher_center.h"

#include <typeinfo>

#include <algorithm>
#include <string>
#include <utility>

#include "framework/core/event/event_system_channel.h"
#include "framework/core/event/event_system_item.h"
#include "framework/core/event/i_event_dispose.h"
#include "framework/core/log/log.h"

namespace framework {

namespace {

template <class T>
void EraseFirst(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) list.erase(it);
}

// Cross-casts, because a stored object need not implement IEventDispose; one that doesn't is left
// as it is.
template <class T>
void Dispose(const std::shared_ptr<T>& object) {
  if (auto* disposable = dynamic_cast<IEventDispose*>(object.get())) disposable->Dispose();
}

}  // namespace

EventSystemDispatcherCenter& EventSystemDispatcherCenter::CreateInstance() {
  instance_ = std::make_unique<EventSystemDispatcherCenter>();
  return *instance_;
}

void EventSystemDispatcherCenter::ResetInstance() {
  if (instance_ && (busWord_ & kBroadcasting)) {
    // A listener replaced the store: the running broadcasts still walk items the old one owns.
    ++instance_->removals_;
    // The raised count sends the running broadcast into AnswerAfterRemovals, because a pointer
    // into this store dies with it. Moving the store out also leaves instance_ null, so a
    // listener's next Instnace() already gets a new store.
    retiredStores_.push_back(std::move(instance_));
    busWord_ |= kParked;
  }
  instance_.reset();
}

void EventSystemDispatcherCenter::EndBroadcastParked() {
  // Released once no broadcast runs, so that destructors may use the bus.
  std::vector<std::shared_ptr<IEventSystemItem>> parked;
  // Items parked in a replaced store need no swap; they go when that store is destroyed.
  if (instance_) parked.swap(instance_->parked_);
  std::vector<EventAction> actions;
  actions.swap(parkedActions_);
  std::vector<std::unique_ptr<EventSystemDispatcherCenter>> stores;
  stores.swap(retiredStores_);
  // Must come before the locals are destroyed: a destructor that broadcasts then opens a new
  // outermost scope and parks into the emptied members, not into the lists being released.
  busWord_ = 0;
}

std::shared_ptr<IEventSystemChannel> EventSystemDispatcherCenter::AddEventChannel(std::string_view channelName) {
  if (channelName.empty()) return nullptr;
  if (const auto* existing = FindEventChannel(channelName)) {
    Log::Info("已经存在相同key的channel = " + std::string(channelName));
    return *existing;
  }
  std::shared_ptr<IEventSystemChannel> channel = std::make_shared<EventSystemChannel>(std::string(channelName));
  eventChannels_.emplace(channelName, channel);
  channelOrder_.push_back(channel);
  // AddEventItem creates missing channels itself, so this matters for items that were given the
  // tag later through AddChannelTag.
  ChannelTagCheck(channel);
  return channel;
}

std::shared_ptr<IEventSystemChannel> EventSystemDispatcherCenter::AddEventChannel(
    std::shared_ptr<IEventSystemChannel> channel) {
  if (!channel) return nullptr;
  if (!FindEventChannel(channel->ChannelName())) {
    ChannelTagCheck(channel);
    eventChannels_.emplace(channel->ChannelName(), channel);
    channelOrder_.push_back(channel);
  }
  return channel;
}

std::shared_ptr<IEventSystemChannel> EventSystemDispatcherCenter::GetEventChannel(std::string_view channelName) const {
  const auto* found = FindEventChannel(channelName);
  return found ? *found : nullptr;
}

std::shared_ptr<IEventSystemItem> EventSystemDispatcherCenter::AddEventItem(std::string_view eventName,
                                                                            ChannelNames channelNames) {
  if (!channelNames || eventName.empty()) return nullptr;
  if (const auto* existing = FindEventItem(eventName)) return *existing;

  std::vector<std::string> tags;
  tags.reserve(channelNames->size());
  for (std::string_view channelName : *channelNames) {
    std::shared_ptr<IEventSystemChannel> channel = GetEventChannel(channelName);
    // Looked up first, so that reusing a channel doesn't log the duplicate message.
    if (!channel) channel = AddEventChannel(channelName);
    // Happens for an empty name. The item is still created without that tag: the names "" and "A"
    // log one error and leave the single tag "A".
    if (!channel) {
      Log::Error("创建Event Item[" + std::string(eventName) + "]时，对应的Channel[" + std::string(channelName) +
                 "]创建失败");
      continue;
    }
    tags.emplace_back(channelName);
  }

  std::shared_ptr<IEventSystemItem> item = std::make_shared<EventSystemItem>(std::string(eventName), tags);
  // A rehash here doesn't move the elements of an unordered_map, so lastFound_ and pointers
  // already handed out stay valid.
  eventItems_.emplace(eventName, item);
  itemOrder_.push_back(item);
  // Needed even for channels created in the loop above: their ChannelTagCheck ran before this item
  // was in itemOrder_.
  EventItemCheck(item);
  return item;
}

std::shared_ptr<IEventSystemItem> EventSystemDispatcherCenter::AddEventItem(
    const std::shared_ptr<IEventSystemItem>& item, std::string_view channelName) {
  if (!item) return nullptr;
  const std::string_view names[] = {channelName};
  // The local array only has to last for this call, as the names are copied into strings.
  return AddEventItem(item->EventName(), ChannelNames(names));
}

std::shared_ptr<IEventSystemItem> EventSystemDispatcherCenter::AddEventItem(
    std::string_view eventName, const std::shared_ptr<IEventSystemChannel>& channel) {
  if (!channel) return nullptr;
  // Only the name is passed on. If no channel of that name is stored, a new one is created and the
  // given object stays outside the store.
  const std::string_view names[] = {channel->ChannelName()};
  return AddEventItem(eventName, ChannelNames(names));
}

std::shared_ptr<IEventSystemItem> EventSystemDispatcherCenter::AddEventItem(
    const std::shared_ptr<IEventSystemItem>&, const std::shared_ptr<IEventSystemChannel>&) {
  return nullptr;
}

std::shared_ptr<IEventSystemItem> EventSystemDispatcherCenter::GetEventItem(std::string_view eventName) const {
  const auto* found = FindEventItem(eventName);
  return found ? *found : nullptr;
}

void EventSystemDispatcherCenter::RemoveEventItem(std::string_view eventName) {
  if (eventName.empty()) return;
  auto it = eventItems_.find(eventName);
  if (it == eventItems_.end()) return;
  // Held here: the map entry goes last, and the item may be mid-broadcast.
  std::shared_ptr<IEventSystemItem> item = it->second;
  // Asks every channel, not just the tagged ones, because the item's tags may have changed since
  // it was grouped.
  for (const auto& channel : channelOrder_) channel->RemoveEventItem(item);
  Dispose(item);
  // Has to be cleared along with the entry it points to, or the next FindEventItem would read a
  // freed key. lastPlain_ can stay, as it is read only when lastFound_ is set.
  lastFound_ = nullptr;
  eventItems_.erase(it);
  EraseFirst(itemOrder_, item);
  ++removals_;
  if (busWord_ & kBroadcasting) {
    parked_.push_back(std::move(item));
    busWord_ |= kParked;
  }
}

void EventSystemDispatcherCenter::RemoveEventChannel(std::string_view channelName) {
  if (channelName.empty()) return;
  auto it = eventChannels_.find(channelName);
  if (it == eventChannels_.end()) return;
  // A copy, because EraseFirst still compares against it after the map entry is gone.
  std::shared_ptr<IEventSystemChannel> channel = it->second;
  // Without this, items would go on looking up the removed name each time they bubble.
  for (const auto& item : itemOrder_) item->RemoveChannelTag(channelName);
  Dispose(channel);
  eventChannels_.erase(it);
  EraseFirst(channelOrder_, channel);
}

const std::shared_ptr<IEventSystemItem>* EventSystemDispatcherCenter::SearchEventItem(
    std::string_view eventName) const {
  if (eventName.empty()) return nullptr;
  auto it = eventItems_.find(eventName);
  if (it == eventItems_.end()) return nullptr;
  // Updated on a hit only; a failed search leaves the previous entry cached.
  lastFound_ = &*it;
  IEventSystemItem& item = *it->second;
  // Tests the exact type, since BroadCastStored calls the non-virtual BroadCastBubbling on this
  // pointer and would bypass a subclass's overrides. Other kinds get null and go through
  // BroadCastFound.
  lastPlain_ = typeid(item) == typeid(EventSystemItem) ? static_cast<EventSystemItem*>(&item) : nullptr;
  return &it->second;
}

const std::shared_ptr<IEventSystemChannel>* EventSystemDispatcherCenter::FindEventChannel(
    std::string_view channelName) const {
  auto it = eventChannels_.find(channelName);
  return it == eventChannels_.end() ? nullptr : &it->second;
}


const std::shared_ptr<IEventSystemItem>* EventSystemDispatcherCenter::BroadCastFound(
    const std::shared_ptr<IEventSystemItem>* found, const ObjectRef& payload) {
  // Taken before the call, because a listener may erase the entry behind found. The scope keeps
  // the item itself alive.
  IEventSystemItem* item = found->get();
  const std::uint64_t removalsBefore = removals_;
  BroadcastScope scope;
  item->BroadCast(payload);
  // The answer is worked out before scope is destroyed, while parked_ still holds the removed
  // items.
  if (removals_ != removalsBefore) [[unlikely]] return AnswerAfterRemovals(found, item);
  return found;
}

const std::shared_ptr<IEventSystemItem>* EventSystemDispatcherCenter::AnswerAfterRemovals(
    const std::shared_ptr<IEventSystemItem>* found, const IEventSystemItem* item) {
  // The entry behind found may be gone; if the item was removed, answer its parked handle.
  for (const auto& parked : parked_) {
    if (parked.get() == item) {
      removedAnswer_ = parked;
      return &removedAnswer_;
    }
  }
  // This store was replaced meanwhile and dies when the outermost broadcast ends: the answer is
  // kept by the store that replaced it.
  if (instance_.get() != this) {
    auto& current = Instnace();
    current.removedAnswer_ = *found;
    return &current.removedAnswer_;
  }
  // Only other items were removed. If a listener of "a" removes "b", the count changes, but
  // erasing "b" leaves the entry of "a" in place.
  return found;
}

void EventSystemDispatcherCenter::ChannelTagCheck(const std::shared_ptr<IEventSystemChannel>& channel) {
  const std::string& name = channel->ChannelName();
  for (const auto& item : itemOrder_) {
    // Kept in a local because GetChannelTags returns a new vector on each call, and begin and end
    // must come from the same one.
    const auto tags = item->GetChannelTags();
    if (std::find(tags.begin(), tags.end(), name) != tags.end()) channel->AddEventItem(item);
  }
}

void EventSystemDispatcherCenter::EventItemCheck(const std::shared_ptr<IEventSystemItem>& item) {
  for (const std::string& tag : item->GetChannelTags()) {
    if (tag.empty()) continue;
    // Creates no channel; a tag without one is picked up by ChannelTagCheck if that channel is
    // added later.
    if (const auto* channel = FindEventChannel(tag)) (*channel)->AddEventItem(item);
  }
}

}  // namespace framework
