#include "app/command_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavri::app {
namespace {

// Waits for a condition that must come true unless the pool is broken; the bound only keeps a
// broken pool from hanging the suite.
template <typename Predicate>
bool wait_for(std::mutex& mutex, std::condition_variable& cv, Predicate ready) {
  std::unique_lock lock(mutex);
  return cv.wait_for(lock, std::chrono::seconds(60), ready);
}

TEST(CommandPool, RunsTasksOnNamedWorkersNeverInlineAndSeveralAtOnce) {
  auto pool = CommandPool::start();
  ASSERT_TRUE(pool.ok()) << pool.error().message;
  std::mutex mutex;
  std::condition_variable cv;
  int started = 0;
  bool release = false;
  std::vector<std::string> names;
  const auto caller = std::this_thread::get_id();
  bool inline_run = false;
  // Every task blocks until all have started: only a pool that runs them at the same time lets
  // them through.
  for (std::size_t i = 0; i < kCommandWorkers; ++i) {
    pool.value()->post([&] {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      std::unique_lock lock(mutex);
      inline_run |= std::this_thread::get_id() == caller;
      names.emplace_back(name);
      ++started;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    });
  }
  EXPECT_TRUE(wait_for(mutex, cv, [&] { return started == int(kCommandWorkers); }));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  pool.value().reset();
  EXPECT_FALSE(inline_run);
  EXPECT_EQ(names, std::vector<std::string>(kCommandWorkers, "kavri-task"));
}

TEST(CommandPool, DrainsEveryPostedTaskBeforeItEnds) {
  std::atomic<int> ran{0};
  {
    auto pool = CommandPool::start(2);
    ASSERT_TRUE(pool.ok());
    CommandPool& runner = *pool.value();
    for (int i = 0; i < 50; ++i) {
      runner.post([&ran, &runner, i] {
        ran.fetch_add(1);
        // A task that posts another during the drain: that one runs too.
        if (i == 49) runner.post([&ran] { ran.fetch_add(1); });
      });
    }
  }
  EXPECT_EQ(ran.load(), 51);
}

TEST(CommandPool, ATaskThatThrowsLeavesTheWorkerRunning) {
  std::atomic<int> ran{0};
  {
    auto pool = CommandPool::start(1);
    ASSERT_TRUE(pool.ok());
    pool.value()->post([] { throw std::bad_alloc(); });
    pool.value()->post([&ran] { ran.fetch_add(1); });
  }
  EXPECT_EQ(ran.load(), 1);
}

// Places filled out of their order (the last first, one given up) still run in the order taken,
// one at a time, and a task that throws does not stop the lane.
TEST(CommandPool, ItsLaneRunsOneTaskAtATimeInTheOrderOfItsPlaces) {
  constexpr int kPlaces = 40;
  std::mutex mutex;
  std::vector<int> order;
  int active = 0;
  int most_active = 0;
  {
    auto pool = CommandPool::start(4);
    ASSERT_TRUE(pool.ok());
    CommandLane& lane = pool.value()->database_lane();
    std::vector<std::unique_ptr<LanePlace>> places;
    for (int i = 0; i < kPlaces; ++i) places.push_back(lane.take_place());
    for (int i = kPlaces - 1; i >= 0; --i) {
      if (i == 5) {
        places[i].reset();
        continue;
      }
      places[i]->fill([&, i] {
        {
          std::lock_guard lock(mutex);
          most_active = std::max(most_active, ++active);
          order.push_back(i);
        }
        // Gives another worker the time to start a second lane task, were the lane to let it.
        std::this_thread::yield();
        std::lock_guard lock(mutex);
        --active;
        if (i == 7) throw std::bad_alloc();
      });
    }
  }
  std::vector<int> expected;
  for (int i = 0; i < kPlaces; ++i) {
    if (i != 5) expected.push_back(i);
  }
  EXPECT_EQ(order, expected);
  EXPECT_EQ(most_active, 1);
}

}  // namespace
}  // namespace kavri::app
