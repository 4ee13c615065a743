#include "base/blocking_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <string>

namespace kavri {
namespace {

std::string current_thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(BlockingPool, RunsJobsOnItsNamedThreads) {
  BlockingPool pool("kavri-test-pool", 2);
  std::promise<std::string> name;
  pool.post([&] { name.set_value(current_thread_name()); });
  EXPECT_EQ(name.get_future().get(), "kavri-test-pool");
}

// Long enough for any machine to start a thread, short of hanging the suite when none comes.
constexpr auto kPatience = std::chrono::seconds(30);

TEST(BlockingPool, RunsJobsAtOnceUpToItsSize) {
  // Two jobs that each wait for the other finish only when two threads serve them at once; a
  // third job, queued behind them, runs on one of those two threads and never on a third.
  BlockingPool pool("kavri-test-pool", 2);
  std::promise<void> first_started, second_started, third_ran;
  std::shared_future<void> first = first_started.get_future().share();
  std::shared_future<void> second = second_started.get_future().share();
  std::mutex mutex;
  std::set<pid_t> threads;  // kernel thread ids, which a thread that ended does not hand on soon
  std::atomic<bool> met_first = false, met_second = false;
  const auto record = [&] {
    std::lock_guard lock(mutex);
    threads.insert(::gettid());
  };
  pool.post([&] {
    record();
    first_started.set_value();
    met_second = second.wait_for(kPatience) == std::future_status::ready;
  });
  pool.post([&] {
    record();
    second_started.set_value();
    met_first = first.wait_for(kPatience) == std::future_status::ready;
  });
  pool.post([&] {
    record();
    third_ran.set_value();
  });
  ASSERT_EQ(third_ran.get_future().wait_for(2 * kPatience), std::future_status::ready);
  EXPECT_TRUE(met_first);
  EXPECT_TRUE(met_second);
  std::lock_guard lock(mutex);
  EXPECT_EQ(threads.size(), 2u);
}

TEST(BlockingPool, FinishesQueuedJobsBeforeItEnds) {
  std::atomic<int> ran = 0;
  {
    BlockingPool pool("kavri-test-pool", 1);
    for (int i = 0; i < 50; ++i) pool.post([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 50);
}

}  // namespace
}  // namespace kavri
