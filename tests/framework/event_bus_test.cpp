#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/event/app_event.h"
#include "framework/core/event/event_system_channel.h"
#include "framework/core/event/event_system_dispatcher_center.h"
#include "framework/core/object_ref.h"
#include "tests/framework/console_capture.h"

namespace framework {
namespace {

using engine::LogChannel;
using frameworktest::ConsoleCapture;
using Line = ConsoleCapture::Line;
using Strings = std::vector<std::string>;

std::string Describe(const ObjectRef& payload) {
  if (!payload) return "none";
  if (const int* i = payload.As<int>()) return std::to_string(*i);
  if (const std::string* s = payload.As<std::string>()) return *s;
  return "?";
}

class EventBusTest : public testing::Test {
 protected:
  void SetUp() override { AppEvent::Reset(); }
  void TearDown() override { AppEvent::Reset(); }

  // An action that records "tag:payload".
  EventAction Record(std::string tag) {
    return MakeEventAction([this, tag](const ObjectRef& p) { calls.push_back(tag + ":" + Describe(p)); });
  }
  ChannelAction RecordChannel(std::string tag) {
    return MakeChannelAction([this, tag](std::string_view event, const ObjectRef& p) {
      calls.push_back(tag + ":" + std::string(event) + ":" + Describe(p));
    });
  }
  EventFunc Answer(std::string tag, ObjectRef result) {
    return MakeEventFunc([this, tag, result](const ObjectRef& p) {
      calls.push_back(tag + ":" + Describe(p));
      return result;
    });
  }
  static std::shared_ptr<EventSystemChannel> Channel(std::string_view name) {
    return std::dynamic_pointer_cast<EventSystemChannel>(EventSystemDispatcherCenter::Instnace().GetEventChannel(name));
  }
  static std::size_t ItemCount() { return EventSystemDispatcherCenter::Instnace().GetDispatcherEvents().size(); }

  ConsoleCapture console;
  Strings calls;
};

TEST_F(EventBusTest, SameActionIsHeldOnceAndEitherReceiptRemovesIt) {
  for (int disposeWhich : {0, 1}) {
    SCOPED_TRACE(disposeWhich);
    AppEvent::Reset();
    calls.clear();
    EventAction action = Record("a");
    auto first = AppEvent::OnEvent("k", action);
    auto second = AppEvent::OnEvent("k", action);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Owner, second->Owner);
    EXPECT_EQ(AppEvent::GetEvent("k")->GetCallbackCount(), 1);
    AppEvent::BroadCastEvent("k", ObjectRef::Of(1));
    EXPECT_EQ(calls, Strings{"a:1"});

    (disposeWhich == 0 ? first : second)->Dispose();
    EXPECT_EQ(AppEvent::GetEvent("k")->GetCallbackCount(), 0);
    AppEvent::BroadCastEvent("k", ObjectRef::Of(2));
    EXPECT_EQ(calls, Strings{"a:1"});
    // A disposed receipt forgets both fields; disposing again does nothing.
    auto& disposed = disposeWhich == 0 ? first : second;
    EXPECT_FALSE(disposed->Owner);
    EXPECT_FALSE(disposed->Callback);
    disposed->Dispose();
  }
  EXPECT_EQ(AppEvent::OnEvent("k", nullptr), nullptr);
}

TEST_F(EventBusTest, BroadCastEventAnswers) {
  AppEvent::OnEvent("known", Record("a"));
  AppEvent::OnEvent("known", Record("b"));
  struct Case {
    const char* name;
    Strings calls;
    const char* answer;  // "none", "item" or "placeholder"
  };
  const Case cases[] = {
      {"", {}, "none"},
      {"unknown", {}, "placeholder"},
      {"known", {"a:7", "b:7"}, "item"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    auto answer = AppEvent::BroadCastEvent(c.name, ObjectRef::Of(7));
    EXPECT_EQ(calls, c.calls);
    const std::string a = c.answer;
    if (a == "none") {
      EXPECT_EQ(answer, nullptr);
    }
    if (a == "item") {
      EXPECT_EQ(answer, EventSystemDispatcherCenter::Instnace().GetEventItem(c.name));
    }
    if (a == "placeholder") {
      EXPECT_EQ(answer, AppEvent::EmptyEvent());
      EXPECT_EQ(answer->EventName(), "Empty Event");
      EXPECT_EQ(AppEvent::EmptyEvent()->TargetEventItemName, c.name);
    }
  }
  EXPECT_EQ(ItemCount(), 1u);  // broadcasting an unknown name creates nothing
  EXPECT_TRUE(console.lines().empty());
}

TEST_F(EventBusTest, NamesThatDifferInOneCharacterReachTheirOwnItems) {
  // Same-length names differing at the start, the middle or the last character, around the word
  // sizes of the name comparison; each is broadcast twice in a row and then its neighbour.
  const Strings names = {"a",        "b",        "abcdefg",           "abcdefh",           "abcdefgh",
                         "abcdefgx", "abcdefghi", "abcdefghj",        "0123456789abcdef",  "x123456789abcdef",
                         "0123456789abcdeX",     "0123456789abcdefg", "01234567_9abcdefg", "0123456789abcdefZ"};
  for (const auto& name : names) AppEvent::OnEvent(name, Record(name));
  Strings expected;
  for (const auto& name : names) {
    AppEvent::BroadCastEvent(name, ObjectRef::Of(1));
    AppEvent::BroadCastEvent(name, ObjectRef::Of(2));
    expected.push_back(name + ":1");
    expected.push_back(name + ":2");
  }
  EXPECT_EQ(calls, expected);
  calls.clear();
  AppEvent::BroadCastEvent("abcdefgy", ObjectRef::Of(3));  // a near miss reaches nobody
  AppEvent::BroadCastEvent("abcdefg", ObjectRef::Of(3));
  EXPECT_EQ(calls, Strings{"abcdefg:3"});
}

TEST_F(EventBusTest, TriggerEventAnswersTheFirstFunction) {
  AppEvent::ListenerEvent("ask", Answer("f1", ObjectRef::Of(std::string("first"))));
  AppEvent::ListenerEvent("ask", Answer("f2", ObjectRef::Of(std::string("second"))));
  AppEvent::ListenerChannel("grp", Answer("ch", ObjectRef::Of(std::string("channel"))));
  AppEvent::AddEvent("tagged", "grp");
  struct Case {
    const char* name;
    ObjectRef payload;
    Strings calls;
    const char* result;
  };
  const Case cases[] = {
      {"ask", ObjectRef(), {}, "none"},  // no payload: nothing is called
      {"", ObjectRef::Of(1), {}, "none"},
      {"unknown", ObjectRef::Of(1), {}, "none"},
      {"ask", ObjectRef::Of(1), {"f1:1"}, "first"},
      // No function of its own: the channel's first function is called, its result dropped.
      {"tagged", ObjectRef::Of(2), {"ch:2"}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + Describe(c.payload));
    calls.clear();
    EXPECT_EQ(Describe(AppEvent::TriggerEvent(c.name, c.payload)), c.result);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(EventBusTest, ExistingItemsKeepTheirTags) {
  AppEvent::OnEvent("k", Record("a"), {"one"});
  AppEvent::OnEvent("k", Record("b"), {"two", "three"});
  EXPECT_EQ(AppEvent::AddEvent("k", "four"), AppEvent::GetEvent("k"));
  EXPECT_EQ(AppEvent::GetEvent("k")->GetChannelTags(), Strings{"one"});
  EXPECT_EQ(Channel("one")->EventItems().size(), 1u);

  // A new item made by AddEvent without a channel goes to the default channel.
  auto fresh = AppEvent::AddEvent("fresh", "");
  EXPECT_EQ(fresh->GetChannelTags(), Strings{"Default_Channel"});
  EXPECT_EQ(Channel(EventSystemDispatcherCenter::DEFAULT_CHNANEL)->FindEventItem("fresh"), fresh);
}

TEST_F(EventBusTest, ItemsAndChannelsMeetWhicheverComesFirst) {
  // The item first: its tag creates the channel, which holds it.
  auto early = AppEvent::AddEvent("early", "grp");
  ASSERT_TRUE(Channel("grp"));
  EXPECT_EQ(Channel("grp")->FindEventItem("early"), early);

  // A tag naming no channel yet: the channel made later takes the item in at once.
  auto late = AppEvent::AddEvent("late", "grp");
  late->AddChannelTag("later");
  EXPECT_FALSE(Channel("later"));
  AppEvent::OnChannel("later", RecordChannel("L"));
  EXPECT_EQ(Channel("later")->FindEventItem("late"), late);

  // Broadcasting a channel broadcasts its items in order, without bubbling.
  AppEvent::OnEvent("early", Record("e"));
  AppEvent::OnEvent("late", Record("l"));
  AppEvent::OnChannel("grp", RecordChannel("G"));
  AppEvent::BroadCastChannelEvents("grp", ObjectRef::Of(3));
  EXPECT_EQ(calls, (Strings{"e:3", "l:3"}));

  // Broadcasting an item bubbles to each tagged channel in tag order, with the item's name.
  calls.clear();
  AppEvent::BroadCastEvent("late", ObjectRef::Of(4));
  EXPECT_EQ(calls, (Strings{"l:4", "G:late:4", "L:late:4"}));
}

TEST_F(EventBusTest, ChannelTriggerCollectsResultsThatAreNotNone) {
  AppEvent::ListenerEvent("a", Answer("a", ObjectRef::Of(1)), {"grp"});
  AppEvent::ListenerEvent("b", Answer("b", ObjectRef()), {"grp"});
  AppEvent::ListenerEvent("c", Answer("c", ObjectRef::Of(3)), {"grp"});
  auto results = AppEvent::TriggerChannelEvents("grp", ObjectRef::Of(9));
  ASSERT_TRUE(results);
  ASSERT_EQ(results->size(), 2u);
  EXPECT_EQ(Describe((*results)[0]), "1");
  EXPECT_EQ(Describe((*results)[1]), "3");
  EXPECT_EQ(calls, (Strings{"a:9", "b:9", "c:9"}));
  EXPECT_EQ(AppEvent::TriggerChannelEvents("", ObjectRef::Of(9)), std::nullopt);
}

TEST_F(EventBusTest, LogTexts) {
  struct Case {
    const char* name;
    void (*act)();
    Strings calls;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"unknown channel broadcast", [] { AppEvent::BroadCastChannelEvents("nochan"); }, {},
       {{LogChannel::Error, "[Error] ==> 消息频道已关闭，广播失败 = nochan"}}},
      {"unknown channel trigger",
       [] { EXPECT_EQ(AppEvent::TriggerChannelEvents("gone", ObjectRef::Of(1)), std::nullopt); }, {},
       {{LogChannel::Error, "[Error] ==> 消息频道已关闭，广播失败 = gone"}}},
      {"existing channel added again",
       [] {
         EventSystemDispatcherCenter::Instnace().AddEventChannel("c");
         EventSystemDispatcherCenter::Instnace().AddEventChannel("c");
       },
       {},
       {{LogChannel::Normal, "[Info] ==> 已经存在相同key的channel = c"}}},
      {"empty channel name on a new item",
       [] {
         auto item = AppEvent::OnEvent("k", MakeEventAction([](const ObjectRef&) {}), {"", "c"})->Owner;
         EXPECT_EQ(item->GetChannelTags(), Strings{"c"});
       },
       {},
       {{LogChannel::Error, "[Error] ==> 创建Event Item[k]时，对应的Channel[]创建失败"}}},
      {"getting or creating a channel through AppEvent is silent",
       [] {
         AppEvent::OnChannel("c", MakeChannelAction([](std::string_view, const ObjectRef&) {}));
         AppEvent::OnChannel("c", MakeChannelAction([](std::string_view, const ObjectRef&) {}));
         AppEvent::OnEvent("k", MakeEventAction([](const ObjectRef&) {}), {"c"});
       },
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppEvent::Reset();
    console.clear();
    c.act();
    EXPECT_EQ(console.lines(), c.lines);
  }
}

TEST_F(EventBusTest, BroadcastWalksTheLiveList) {
  // Added during the walk: called in the same broadcast.
  EventAction added = Record("added");
  AppEvent::OnEvent("k", MakeEventAction([&](const ObjectRef&) {
                      calls.push_back("adder");
                      AppEvent::OnEvent("k", added);
                    }));
  AppEvent::BroadCastEvent("k", ObjectRef::Of(1));
  EXPECT_EQ(calls, (Strings{"adder", "added:1"}));

  // Removed during the walk: the later ones shift down, so the one after it is skipped this time.
  // The removed action is the only holder of its lambda and must survive its own call.
  AppEvent::Reset();
  calls.clear();
  std::weak_ptr<const EventActionFn> self;
  auto selfRemoving = MakeEventAction([&, marker = std::make_shared<int>(5)](const ObjectRef&) {
    AppEvent::UnRegisterEvent("k", self.lock());
    calls.push_back("gone" + std::to_string(*marker));
  });
  self = selfRemoving;
  AppEvent::OnEvent("k", std::move(selfRemoving));
  AppEvent::OnEvent("k", Record("b"));
  AppEvent::OnEvent("k", Record("c"));
  AppEvent::BroadCastEvent("k", ObjectRef::Of(2));
  EXPECT_EQ(calls, (Strings{"gone5", "c:2"}));
  EXPECT_TRUE(self.expired());
  calls.clear();
  AppEvent::BroadCastEvent("k", ObjectRef::Of(3));
  EXPECT_EQ(calls, (Strings{"b:3", "c:3"}));

  // An item removed by its own listener: the walk ends, nothing dangles.
  AppEvent::Reset();
  calls.clear();
  AppEvent::OnEvent("k", MakeEventAction([&](const ObjectRef&) {
                      calls.push_back("remover");
                      AppEvent::RemoveEvent("k");
                    }));
  AppEvent::OnEvent("k", Record("after"));
  auto answer = AppEvent::BroadCastEvent("k", ObjectRef::Of(4));
  EXPECT_EQ(calls, Strings{"remover"});
  ASSERT_TRUE(answer);  // the removed item itself, disposed
  EXPECT_EQ(answer->EventName(), "k");
  EXPECT_EQ(answer->GetCallbackCount(), 0);
  EXPECT_EQ(ItemCount(), 0u);
}

TEST_F(EventBusTest, RemovalsAndUnregistering) {
  EventAction action = Record("a");
  // Nothing for a name without an item: no item is made and the placeholder is not touched.
  AppEvent::EmptyEvent()->TargetEventItemName = "untouched";
  AppEvent::UnRegisterEvent("missing", action);
  EXPECT_EQ(ItemCount(), 0u);
  EXPECT_EQ(AppEvent::EmptyEvent()->TargetEventItemName, "untouched");

  auto receipt = AppEvent::OnEvent("k", action, {"grp"});
  auto item = receipt->Owner;
  AppEvent::UnRegisterEvent("k", nullptr);
  EXPECT_EQ(item->GetCallbackCount(), 1);
  AppEvent::UnRegisterEvent("k", action);
  EXPECT_EQ(item->GetCallbackCount(), 0);

  // Removing a channel takes its name out of every item's tags.
  AppEvent::OnEvent("k", action);
  AppEvent::RemoveChannel("grp");
  EXPECT_TRUE(item->GetChannelTags().empty());
  EXPECT_EQ(AppEvent::GetEventChannel("grp"), AppEvent::EmptyChannel());

  // Removing an item takes it out of its channels and disposes it; its receipt stays harmless.
  AppEvent::AddEvent("m", "grp2");
  AppEvent::OnEvent("m", action);
  auto m = AppEvent::GetEvent("m");
  AppEvent::RemoveEvent(m);
  EXPECT_EQ(Channel("grp2")->FindEventItem("m"), nullptr);
  EXPECT_TRUE(m->GetChannelTags().empty());
  EXPECT_EQ(m->GetCallbackCount(), 0);
  EXPECT_EQ(AppEvent::GetEvent("m"), AppEvent::EmptyEvent());
  receipt->Dispose();
  AppEvent::RemoveEvent(std::shared_ptr<IEventSystemItem>());  // ignored
  AppEvent::RemoveEvent("");
  EXPECT_EQ(ItemCount(), 1u);  // "k"
}

TEST_F(EventBusTest, StoreAddEventItemOverloads) {
  auto& store = EventSystemDispatcherCenter::Instnace();
  EXPECT_EQ(store.AddEventItem("x", std::nullopt), nullptr);
  EXPECT_EQ(store.AddEventItem("x", std::shared_ptr<IEventSystemChannel>()), nullptr);
  auto other = std::make_shared<EventSystemItem>("by-item");
  auto made = store.AddEventItem(other, "grp");
  ASSERT_TRUE(made);
  EXPECT_NE(made, other);  // a new item of the same name is stored, not the given one
  EXPECT_EQ(made->EventName(), "by-item");
  EXPECT_EQ(store.AddEventItem(other, store.GetEventChannel("grp")), nullptr);
  EXPECT_EQ(store.AddEventItem("by-channel", store.GetEventChannel("grp"))->GetChannelTags(), Strings{"grp"});
  EXPECT_EQ(Channel("grp")->EventItems().size(), 2u);

  // A channel object added by the store takes in the items tagged with its name.
  auto item = AppEvent::AddEvent("solo", "grp");
  item->AddChannelTag("mine");
  auto mine = std::make_shared<EventSystemChannel>("mine");
  EXPECT_EQ(store.AddEventChannel(mine), mine);
  EXPECT_EQ(mine->FindEventItem("solo"), item);
  auto duplicate = std::make_shared<EventSystemChannel>("mine");
  EXPECT_EQ(store.AddEventChannel(duplicate), duplicate);
  EXPECT_EQ(store.GetEventChannel("mine"), mine);
}

TEST_F(EventBusTest, PayloadIsATypedReference) {
  auto shared = std::make_shared<std::string>("asset");
  ObjectRef payload(shared);
  EXPECT_EQ(payload.As<std::string>(), shared.get());
  EXPECT_EQ(payload.As<int>(), nullptr);
  EXPECT_EQ(payload, ObjectRef(shared));
  EXPECT_FALSE(payload == ObjectRef::Of(std::string("asset")));  // identity, not value
  EXPECT_TRUE(ObjectRef() == nullptr);
  EXPECT_EQ(ObjectRef().As<std::string>(), nullptr);
  EXPECT_EQ(ObjectRef(std::shared_ptr<const int>(std::make_shared<int>(3))).Share<int>().use_count(), 2);

  std::string seen;
  AppEvent::OnEvent("unload_asset", MakeEventAction([&](const ObjectRef& p) {
                      if (auto* name = p.As<std::string>()) seen = *name;
                    }));
  AppEvent::BroadCastEvent("unload_asset", payload);
  EXPECT_EQ(seen, "asset");
}

}  // namespace
}  // namespace framework
