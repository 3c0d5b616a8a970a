#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/app_event.h"
#include "framework/core/event_handle.h"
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

}  // namespace
}  // namespace framework
