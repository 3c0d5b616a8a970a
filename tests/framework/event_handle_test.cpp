#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/event/app_event.h"
#include "framework/core/event/event_handle.h"
#include "framework/core/event/event_system_dispatcher_center.h"
#include "framework/core/object_ref.h"

namespace framework {
namespace {

using Strings = std::vector<std::string>;

class EventHandleTest : public testing::Test {
 protected:
  void SetUp() override { AppEvent::Reset(); }
  void TearDown() override { AppEvent::Reset(); }
  EventAction Record(std::string tag) {
    return MakeEventAction([this, tag](const ObjectRef& p) {
      const int* i = p.As<int>();
      calls.push_back(tag + ":" + (i ? std::to_string(*i) : "none"));
    });
  }
  Strings calls;
};

// The handle must follow the store as the string-keyed calls see it: items stored, removed and
// stored again, and the store itself replaced.
TEST_F(EventHandleTest, FollowsTheStoreAcrossAddsRemovalsAndResets) {
  EventHandle handle("k");
  handle.BroadCast(ObjectRef::Of(0));  // nothing stored yet: calls nothing, stores nothing
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(AppEvent::GetEvent("k"), AppEvent::EmptyEvent());

  AppEvent::OnEvent("k", Record("a"));
  handle.BroadCast(ObjectRef::Of(1));
  AppEvent::BroadCastEvent("k", ObjectRef::Of(2));
  EXPECT_EQ(calls, (Strings{"a:1", "a:2"}));

  AppEvent::RemoveEvent("k");
  handle.BroadCast(ObjectRef::Of(3));
  EXPECT_EQ(calls.size(), 2u) << "a removed item is not called through an old handle";

  AppEvent::OnEvent("k", Record("b"));
  handle.BroadCast(ObjectRef::Of(4));
  EXPECT_EQ(calls.back(), "b:4");

  AppEvent::Reset();  // the store is replaced: the handle must not touch the old one
  handle.BroadCast(ObjectRef::Of(5));
  EXPECT_EQ(calls.back(), "b:4");
  handle.OnEvent(Record("c"));
  handle.BroadCast(ObjectRef::Of(6));
  AppEvent::BroadCastEvent("k", ObjectRef::Of(7));
  EXPECT_EQ(calls, (Strings{"a:1", "a:2", "b:4", "c:6", "c:7"}));
}

TEST_F(EventHandleTest, RegistersUnregistersAndSurvivesRemovalDuringItsOwnBroadcast) {
  EventHandle handle("k");
  EventAction a = Record("a");
  handle.OnEvent(a);
  handle.OnEvent(Record("b"));
  handle.UnRegister(a);
  handle.BroadCast(ObjectRef::Of(1));
  EXPECT_EQ(calls, Strings{"b:1"});

  // A listener that removes the item mid-broadcast: the walk ends, nothing dangles, and the next
  // broadcast through the handle finds nothing.
  AppEvent::Reset();
  calls.clear();
  handle.OnEvent(MakeEventAction([&](const ObjectRef&) {
    calls.push_back("remover");
    AppEvent::RemoveEvent("k");
  }));
  handle.OnEvent(Record("after"));
  handle.BroadCast(ObjectRef::Of(2));
  handle.BroadCast(ObjectRef::Of(3));
  EXPECT_EQ(calls, Strings{"remover"});

  // Channels still hear a broadcast made through the handle (bubbling).
  AppEvent::Reset();
  calls.clear();
  AppEvent::OnChannel("ch", MakeChannelAction([&](std::string_view event, const ObjectRef&) {
                        calls.push_back("channel:" + std::string(event));
                      }));
  AppEvent::OnEvent("k", Record("item"), {"ch"});
  handle.BroadCast(ObjectRef::Of(4));
  EXPECT_EQ(calls, (Strings{"item:4", "channel:k"}));
}


// A walk nested in another walk of the same item, entered both from a broadcast of its own and from
// a channel broadcast (which reaches the item's actions without a broadcast by name or handle): the
// inner walk must not end the outer one, so an action that unregisters itself afterwards (the only
// holder of its lambda) still survives its own call. A throwing action leaves the bus usable.
TEST_F(EventHandleTest, NestedWalksKeepTheOuterWalksGuarantees) {
  for (bool fromChannel : {false, true}) {
    SCOPED_TRACE(fromChannel ? "from a channel broadcast" : "from a handle broadcast");
    AppEvent::Reset();
    calls.clear();
    EventHandle handle("k");
    int depth = 0;
    std::weak_ptr<const EventActionFn> self;
    auto nesting = MakeEventAction([&, marker = std::make_shared<std::string>("outer")](const ObjectRef& p) {
      if (depth++ == 0) {
        handle.BroadCast(ObjectRef::Of(2));
        handle.UnRegister(self.lock());
        calls.push_back(*marker);
      } else {
        calls.push_back("inner:" + std::to_string(*p.As<int>()));
      }
    });
    self = nesting;
    AppEvent::OnEvent("k", std::move(nesting), {"ch"});
    handle.OnEvent(Record("b"));
    if (fromChannel) {
      AppEvent::BroadCastChannelEvents("ch", ObjectRef::Of(1));
    } else {
      handle.BroadCast(ObjectRef::Of(1));
    }
    // The removal shifts "b" down under the outer walk's index: skipped this time.
    EXPECT_EQ(calls, (Strings{"inner:2", "b:2", "outer"}));
    EXPECT_TRUE(self.expired());
    handle.BroadCast(ObjectRef::Of(3));
    EXPECT_EQ(calls.back(), "b:3");
  }

  AppEvent::Reset();
  calls.clear();
  EventHandle handle("k");
  auto thrower = MakeEventAction([](const ObjectRef&) { throw std::runtime_error("listener"); });
  handle.OnEvent(thrower);
  EXPECT_THROW(handle.BroadCast(ObjectRef::Of(1)), std::runtime_error);
  EXPECT_THROW(AppEvent::BroadCastEvent("k", ObjectRef::Of(2)), std::runtime_error);
  handle.UnRegister(thrower);
  std::weak_ptr<const EventActionFn> self;
  auto selfRemoving = MakeEventAction([&, marker = std::make_shared<int>(4)](const ObjectRef&) {
    handle.UnRegister(self.lock());
    calls.push_back("gone" + std::to_string(*marker));
  });
  self = selfRemoving;
  handle.OnEvent(std::move(selfRemoving));
  handle.BroadCast(ObjectRef::Of(3));
  EXPECT_EQ(calls, Strings{"gone4"});
  EXPECT_TRUE(self.expired());

  // A dropped action is released after the broadcast; its destructor may broadcast again, and
  // that broadcast's listener may drop itself too.
  calls.clear();
  EventHandle other("other");
  std::weak_ptr<const EventActionFn> otherSelf;
  auto otherRemoving = MakeEventAction([&](const ObjectRef&) {
    other.UnRegister(otherSelf.lock());
    calls.push_back("other");
  });
  otherSelf = otherRemoving;
  other.OnEvent(std::move(otherRemoving));
  std::shared_ptr<void> onRelease(nullptr, [&](void*) { other.BroadCast(ObjectRef::Of(5)); });
  auto dropping = MakeEventAction([&, onRelease](const ObjectRef&) {
    handle.UnRegister(self.lock());
    calls.push_back("dropped");
  });
  self = dropping;
  handle.OnEvent(std::move(dropping));
  onRelease.reset();
  handle.BroadCast(ObjectRef::Of(6));
  EXPECT_EQ(calls, (Strings{"dropped", "other"}));
  EXPECT_TRUE(self.expired());
  EXPECT_TRUE(otherSelf.expired());
}

// A listener that replaces the whole store: the running walk finishes on the old store's item,
// which lives until the broadcast ends; the answer by name stays readable; afterwards neither the
// handle nor the name reaches the old item.
TEST_F(EventHandleTest, AListenerReplacingTheStoreLeavesNothingDangling) {
  for (bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "by name" : "through the handle");
    AppEvent::Reset();
    calls.clear();
    EventHandle handle("k");
    std::weak_ptr<IEventSystemItem> old;
    handle.OnEvent(MakeEventAction([&](const ObjectRef&) {
      calls.push_back("resetter");
      AppEvent::Reset();
    }));
    handle.OnEvent(Record("after"));
    old = *handle.item();
    if (byName) {
      const auto& answer = AppEvent::BroadCastEvent("k", ObjectRef::Of(1));
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->EventName(), "k");
    } else {
      handle.BroadCast(ObjectRef::Of(1));
    }
    EXPECT_EQ(calls, (Strings{"resetter", "after:1"}));
    if (!byName) {
      EXPECT_TRUE(old.expired()) << "the old store is released when the broadcast ends";
    }
    handle.BroadCast(ObjectRef::Of(2));
    AppEvent::BroadCastEvent("k", ObjectRef::Of(3));
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(EventSystemDispatcherCenter::Instnace().GetDispatcherEvents().size(), 0u);
  }
}

}  // namespace
}  // namespace framework
