#include "platform/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

using platform::MainThreadQueue;

TEST(MainThreadQueueTest, PostsFromManyThreadsRunOnTheMainThreadInEachThreadsOrder) {
  MainThreadQueue queue;
  const auto main = std::this_thread::get_id();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::map<int, std::vector<int>> seen;  // main thread only
  bool offMain = false;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        queue.Post([&, t, i] {
          offMain |= std::this_thread::get_id() != main;
          seen[t].push_back(i);
        });
    });
  // Drain while the workers post, as frames would.
  size_t ran = 0;
  // The time limit turns a lost action into a failed count instead of an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ran < kThreads * kPerThread && std::chrono::steady_clock::now() < deadline) ran += queue.Drain();
  for (auto& w : workers) w.join();
  // Once the workers have joined nothing more can be posted, so this picks up whatever a loop
  // ended by the deadline left behind.
  ran += queue.Drain();

  EXPECT_EQ(ran, size_t(kThreads * kPerThread));
  EXPECT_FALSE(offMain);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kPerThread));
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST(MainThreadQueueTest, AnActionPostedDuringADrainWaitsForTheNextDrain) {
  MainThreadQueue queue;
  int retries = 0;
  // The action posts a copy of itself. If Drain also ran what was added meanwhile, it would never
  // return.
  std::function<void()> retry = [&] {
    ++retries;
    queue.Post(retry);
  };
  queue.Post(retry);
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(queue.pending(), 1u);
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(retries, 2);
  queue.Clear();
  EXPECT_EQ(queue.Drain(), 0u);
}

TEST(MainThreadQueueTest, RunOnMainRunsInlineOnTheMainThreadAndPostsFromOthers) {
  MainThreadQueue queue;
  int inline_ = 0, posted = 0;
  queue.RunOnMain([&] { ++inline_; });
  EXPECT_EQ(inline_, 1);
  std::thread([&] { queue.RunOnMain([&] { ++posted; }); }).join();
  EXPECT_EQ(posted, 0);
  queue.Drain();
  EXPECT_EQ(posted, 1);

  // Another thread may take over as the main thread (a test runner's, an app's).
  std::thread([&] {
    // Binding makes the temporary thread the main one, so the action runs inline and inline_
    // reaches 2 without a Drain.
    queue.BindToCurrentThread();
    queue.RunOnMain([&] { ++inline_; });
  }).join();
  EXPECT_EQ(inline_, 2);
  EXPECT_FALSE(queue.IsMainThread());
}

TEST(MainThreadQueueTest, AThrowingActionDoesNotStopTheRestOfTheBatch) {
  MainThreadQueue queue;
  int after = 0;
  queue.Post([] { throw std::runtime_error("boom"); });
  queue.Post([&] { ++after; });
  // The action that throws counts as run, and its exception must not leave Drain.
  EXPECT_EQ(queue.Drain(), 2u);
  EXPECT_EQ(after, 1);
}

TEST(MainThreadQueueTest, DrainUntilEmptyTakesWhatArrivesMeanwhileWithinItsBudget) {
  MainThreadQueue queue;
  std::vector<int> ran;
  queue.Post([&] {
    ran.push_back(1);
    queue.Post([&] { ran.push_back(2); });  // an answer that leads to the next request's answer
  });
  EXPECT_EQ(queue.DrainUntilEmpty(), 2u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // A chain that never ends is cut at the budget: the frame goes on.
  std::function<void()> forever = [&] { queue.Post(forever); };
  queue.Post(forever);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_GT(queue.DrainUntilEmpty(std::chrono::milliseconds(2)), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  queue.Clear();
}

TEST(MainThreadQueueTest, WaitForWorkWakesAtAPostAndOtherwiseTimesOut) {
  MainThreadQueue queue;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(queue.WaitForWork(std::chrono::milliseconds(20)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.Post([] {});
  });
  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(queue.WaitForWork(std::chrono::seconds(10)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  poster.join();
  EXPECT_TRUE(queue.WaitForWork(std::chrono::seconds(10)));  // still pending: at once
  EXPECT_EQ(queue.Drain(), 1u);
}

}  // namespace
