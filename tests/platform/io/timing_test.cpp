/*
 * Drives timers, a callback queue and the reachability setting by hand. Time moves only through
 * the seconds passed to Tick, and posted callbacks run only inside Update, so results don't depend
 * on real delays. The queue and the reachability value are shared by the whole process, so their
 * tests reset or set them explicitly.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/io/network_reachability.h"
#include "platform/io/one_thread_synchronization_context.h"
#include "platform/io/timer_service.h"

namespace {

using platform::TimerService;

TEST(TimerServiceTest, FramesDelaysAndRepeats) {
  TimerService timers;
  std::vector<std::string> log;
  timers.DelayFrames(2, [&] { log.push_back("frames2"); });
  timers.Delay(0.25, [&] { log.push_back("delay"); });
  auto repeat = timers.Repeat(0.1, [&] { log.push_back("tick"); });
  timers.Tick(0.1);  // frame 1: tick
  timers.Tick(0.1);  // frame 2: frames2, tick
  timers.Tick(0.1);  // delay (0.3 >= 0.25), tick
  // Cancelled before the fourth Tick, so that one logs nothing; the two one-shot timers are gone
  // after firing, which brings the count to 0.
  timers.Cancel(repeat);
  timers.Tick(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"tick", "frames2", "tick", "delay", "tick"}));
  EXPECT_EQ(timers.count(), 0u);
  // A long frame runs a repeating timer once, not once per period it covers.
  int runs = 0;
  timers.Repeat(1.0, [&] { ++runs; });
  timers.Tick(5.0);
  EXPECT_EQ(runs, 1);
}

TEST(TimerServiceTest, SecondsUntilTheNextTimer) {
  TimerService timers;
  EXPECT_GT(timers.SecondsUntilNext(), 1e9);  // none
  timers.Delay(0.5, [] {});
  const auto repeat = timers.Repeat(0.2, [] {});
  EXPECT_DOUBLE_EQ(timers.SecondsUntilNext(), 0.2);
  timers.Tick(0.15);
  // 0.2 - 0.15 leaves 0.05. With the repeat cancelled, the delay is next, at 0.5 - 0.15 = 0.35.
  EXPECT_NEAR(timers.SecondsUntilNext(), 0.05, 1e-9);
  timers.Cancel(repeat);
  EXPECT_NEAR(timers.SecondsUntilNext(), 0.35, 1e-9);
  timers.DelayFrames(3, [] {});  // due by frames, whatever the time
  EXPECT_EQ(timers.SecondsUntilNext(), 0.0);
}

TEST(TimerServiceTest, CallbacksMayAddAndCancelTimers) {
  TimerService timers;
  std::vector<int> log;
  // Declared ahead of the first callback, which captures it by reference: the id is filled in
  // below, before Tick runs anything. `self` works the same way.
  TimerService::Id second = 0;
  timers.DelayFrames(1, [&] {
    log.push_back(1);
    timers.Cancel(second);                               // cancels a timer due in the same Tick
    timers.DelayFrames(1, [&] { log.push_back(3); });   // added during a Tick: runs next Tick
  });
  second = timers.DelayFrames(1, [&] { log.push_back(2); });
  TimerService::Id self = 0;
  // A period of 0 is due at every Tick; cancelling itself from its own callback is what keeps 4
  // from being logged again in the second Tick.
  self = timers.Repeat(0, [&] {
    log.push_back(4);
    timers.Cancel(self);
  });
  timers.Tick(0.016);
  EXPECT_EQ(log, (std::vector<int>{1, 4}));
  timers.Tick(0.016);
  EXPECT_EQ(log, (std::vector<int>{1, 4, 3}));
  timers.Cancel(12345);  // unknown ids do nothing
}

TEST(SynchronizationContextTest, WorkerPostsRunInOrderAndPostsDuringDrainRunInTheSameDrain) {
  auto& context = platform::OneThreadSynchronizationContext::Instance();
  platform::OneThreadSynchronizationContext::ResetForTests();
  std::vector<int> order;
  std::thread worker([&] {
    // The loop number travels in the state pointer, so each callback records its own value while
    // capturing only `order`.
    for (int i = 0; i < 100; ++i)
      context.Post([&order](void* state) { order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(state))); },
                   reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  });
  // Joining first means all 100 posts are queued before Update, and `order` is touched by this
  // thread alone.
  worker.join();
  EXPECT_TRUE(order.empty()) << "nothing runs before Update";
  int chained = 0;
  context.Post(
      [&](void*) {
        context.Post([&](void*) { context.Post([&](void*) { ++chained; }, nullptr); }, nullptr);
      },
      nullptr);
  // 100 posts from the worker, the outer one here and the two nested in it make 103.
  EXPECT_EQ(context.Update(), 103u);
  EXPECT_EQ(chained, 1) << "a post made while draining runs in the same drain";
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(context.Update(), 0u);
}

TEST(NetworkReachabilityTest, SettingWordsAndNames) {
  EXPECT_EQ(platform::ParseReachabilitySetting("none"), platform::NetworkReachability::NotReachable);
  EXPECT_EQ(platform::ParseReachabilitySetting("carrier"), platform::NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(platform::ParseReachabilitySetting("local"), platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_FALSE(platform::ParseReachabilitySetting("wifi").has_value());
  platform::SetReachability(platform::NetworkReachability::NotReachable);
  EXPECT_STREQ(platform::ReachabilityName(platform::CurrentReachability()), "NotReachable");
  // Later tests in this process would otherwise still find the network unreachable.
  platform::SetReachability(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
}

}  // namespace
