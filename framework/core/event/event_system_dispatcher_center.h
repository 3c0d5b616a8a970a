#pragma once
// EventSystemDispatcherCenter: the process-wide store of event items and channels behind AppEvent.
// Main thread only. Instnace() is a thin accessor: ResetInstance() replaces the store with a fresh,
// empty one (tests do this between cases; from inside a listener, the running broadcasts finish on
// the old one).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/core/event/event_callbacks.h"
#include "framework/core/event/i_event_system_channel.h"
#include "framework/core/event/i_event_system_dispatcher_center.h"
#include "framework/core/event/event_system_item.h"
#include "framework/core/event/i_event_system_item.h"
#include "framework/core/object_ref.h"
#include "framework/core/string_hash.h"

namespace framework {

class EventSystemDispatcherCenter final : public IEventSystemDispatcherCenter {
 public:
  static constexpr std::string_view DEFAULT_CHNANEL = "Default_Channel";
  static constexpr std::string_view GLOBAL_CHNNEL = "Global_Channel";  // not used

  using EventItemMap =
      std::unordered_map<std::string, std::shared_ptr<IEventSystemItem>, StringHash, std::equal_to<>>;
  using EventChannelMap =
      std::unordered_map<std::string, std::shared_ptr<IEventSystemChannel>, StringHash, std::equal_to<>>;

  // The store, created on first use. Spelled so (sic) as the store's published name.
  static EventSystemDispatcherCenter& Instnace() { return instance_ ? *instance_ : CreateInstance(); }
  // Drops the store; the next Instnace() is a fresh, empty one.
  static void ResetInstance();

  // None for an empty name. An existing channel is answered as it is (and logged); a new one is
  // stored and takes in every stored item tagged with its name.
  std::shared_ptr<IEventSystemChannel> AddEventChannel(std::string_view channelName) override;
  // Stores the channel unless one of its name is stored already; answers the given channel.
  std::shared_ptr<IEventSystemChannel> AddEventChannel(std::shared_ptr<IEventSystemChannel> channel) override;
  std::shared_ptr<IEventSystemChannel> GetEventChannel(std::string_view channelName) const override;
  // None for a none list or an empty name. An existing item is answered unchanged (its tags are not
  // extended); a new one gets the channels named (created when missing) as its tags.
  std::shared_ptr<IEventSystemItem> AddEventItem(std::string_view eventName, ChannelNames channelNames) override;
  // A new item of the given item's name; the given object itself is not stored.
  std::shared_ptr<IEventSystemItem> AddEventItem(const std::shared_ptr<IEventSystemItem>& item,
                                                 std::string_view channelName) override;
  std::shared_ptr<IEventSystemItem> AddEventItem(std::string_view eventName,
                                                 const std::shared_ptr<IEventSystemChannel>& channel) override;
  // Does nothing and answers none.
  std::shared_ptr<IEventSystemItem> AddEventItem(const std::shared_ptr<IEventSystemItem>& item,
                                                 const std::shared_ptr<IEventSystemChannel>& channel) override;
  std::shared_ptr<IEventSystemItem> GetEventItem(std::string_view eventName) const override;
  // Takes the item out of every channel, disposes it and forgets it.
  void RemoveEventItem(std::string_view eventName) override;
  // Takes the name out of every item's tags, disposes the channel and forgets it.
  void RemoveEventChannel(std::string_view channelName) override;

  const EventItemMap& GetDispatcherEvents() const { return eventItems_; }

  // Lookups without a copy of the handle: the stored handle, or nullptr; valid until the entry is
  // removed. No allocation; the last item found is checked first, so repeating a name skips hashing.
  const std::shared_ptr<IEventSystemItem>* FindEventItem(std::string_view eventName) const {
    // An empty name is never stored, so it never matches the last entry.
    if (lastFound_ && SameString(lastFound_->first, eventName)) return &lastFound_->second;
    return SearchEventItem(eventName);
  }
  const std::shared_ptr<IEventSystemChannel>* FindEventChannel(std::string_view channelName) const;

  // The broadcast path of AppEvent: broadcasts, with bubbling, to the stored item of the name and
  // answers its handle, or nullptr when no item is stored. Copies no handle. An item that one of its
  // listeners removes stays alive to the end of the outermost broadcast, and its handle is then
  // answered from a slot that the next such removal reuses: the answer is valid until the next call
  // into the bus.
  const std::shared_ptr<IEventSystemItem>* BroadCastStored(std::string_view eventName, const ObjectRef& payload) {
    // Repeating the last name, with an item of the plain kind: no hashing and no virtual calls.
    if (lastFound_ && lastPlain_ && SameString(lastFound_->first, eventName)) {
      const auto* found = &lastFound_->second;
      EventSystemItem* item = lastPlain_;
      const std::uint64_t removalsBefore = removals_;
      // The answer is taken while the scope still parks what the listeners removed.
      BroadcastScope scope;
      item->BroadCastBubbling(payload);
      return removals_ == removalsBefore ? found : AnswerAfterRemovals(found, item);
    }
    const auto* found = FindEventItem(eventName);
    return found ? BroadCastFound(found, payload) : nullptr;
  }
  // Held for the length of every broadcast: items removed meanwhile, and a store replaced
  // meanwhile, stay alive until the outermost one ends.
  class BroadcastScope {
   public:
    BroadcastScope() : outer_(!(busWord_ & kBroadcasting)) { busWord_ |= kBroadcasting; }
    ~BroadcastScope() {
      if (outer_) EndBroadcast();
    }
    BroadcastScope(const BroadcastScope&) = delete;
    BroadcastScope& operator=(const BroadcastScope&) = delete;

   private:
    const bool outer_;
  };
  // The broadcast itself, for an entry found by name.
  const std::shared_ptr<IEventSystemItem>* BroadCastFound(const std::shared_ptr<IEventSystemItem>* found,
                                                          const ObjectRef& payload);

  // Where an item puts the actions it drops: the store's parking while a broadcast runs (kept until
  // the outermost one ends), else none (dropped at once).
  static std::vector<EventAction>* ActionParking() {
    if (!(busWord_ & kBroadcasting)) return nullptr;
    busWord_ |= kParked;
    return &parkedActions_;
  }

 private:
  // Groups every stored item tagged with the channel's name into the channel.
  void ChannelTagCheck(const std::shared_ptr<IEventSystemChannel>& channel);
  // Groups the item into every stored channel that one of its tags names.
  void EventItemCheck(const std::shared_ptr<IEventSystemItem>& item);


  static EventSystemDispatcherCenter& CreateInstance();
  const std::shared_ptr<IEventSystemItem>* SearchEventItem(std::string_view eventName) const;
  [[gnu::noinline]] const std::shared_ptr<IEventSystemItem>* AnswerAfterRemovals(
      const std::shared_ptr<IEventSystemItem>* found, const IEventSystemItem* item);

  // Ends the outermost broadcast.
  static void EndBroadcast() {
    if (!(busWord_ & kParked)) [[likely]] {
      busWord_ &= ~kBroadcasting;
      return;
    }
    EndBroadcastParked();
  }
  [[gnu::noinline]] static void EndBroadcastParked();

  static std::unique_ptr<EventSystemDispatcherCenter> instance_;
  // Stores replaced and actions dropped during a broadcast, kept until it ends.
  static std::vector<std::unique_ptr<EventSystemDispatcherCenter>> retiredStores_;
  static std::vector<EventAction> parkedActions_;
  // Whether a broadcast is running, and whether it has parked something (an item, actions, a
  // store) to release when the outermost one ends.
  static constexpr std::uint64_t kBroadcasting = 1, kParked = 2;
  static inline std::uint64_t busWord_ = 0;

  EventItemMap eventItems_;
  EventChannelMap eventChannels_;
  // Creation order, so that channels group their items in a fixed order.
  std::vector<std::shared_ptr<IEventSystemItem>> itemOrder_;
  std::vector<std::shared_ptr<IEventSystemChannel>> channelOrder_;

  // The entry FindEventItem found last; cleared whenever an item entry is erased.
  mutable const EventItemMap::value_type* lastFound_ = nullptr;
  mutable EventSystemItem* lastPlain_ = nullptr;  // lastFound_'s item when it is exactly an EventSystemItem
  // Removals of items (and replacements of the store) so far; the items removed during a broadcast,
  // kept alive until the outermost one ends.
  std::uint64_t removals_ = 0;
  std::vector<std::shared_ptr<IEventSystemItem>> parked_;
  std::shared_ptr<IEventSystemItem> removedAnswer_;
};

// Constant-initialised, so the store may be used from any static initialiser.
inline std::unique_ptr<EventSystemDispatcherCenter> EventSystemDispatcherCenter::instance_;
inline std::vector<std::unique_ptr<EventSystemDispatcherCenter>> EventSystemDispatcherCenter::retiredStores_;
inline std::vector<EventAction> EventSystemDispatcherCenter::parkedActions_;

}  // namespace framework
